#include "scenes/waves.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/processor.h"
#include "scenes/wave_table.h"
#include "scenes/waves_kernels.h"

namespace vesk {

namespace {

// The noise works on 32-bit two's-complement words: sums, products and left
// shifts keep the low 32 bits, right shifts keep the sign.
int32_t wrap(uint32_t w) { return static_cast<int32_t>(w); }
uint32_t bits(int32_t v) { return static_cast<uint32_t>(v); }
int32_t shift_left(int32_t v, int32_t n) { return wrap(bits(v) << n); }

int32_t dot(const WavesScene::Gradient& g, int32_t a, int32_t b, int32_t c) {
  return wrap(bits(g.x) * bits(a) + bits(g.y) * bits(b) + bits(g.z) * bits(c));
}

int32_t blend(int32_t u, int32_t v, int32_t s) {
  return wrap((bits(u) << 10) + (bits(v) - bits(u)) * bits(s));
}

// nearest(v / 2) for every screen column and row: halves go to even, so the
// even field cells cover three pixels and the odd ones one.
int32_t field_cell(int32_t v) { return nearest(v / 2.0); }

}  // namespace

void WavesScene::prepare(Show& show) {
  parameters_.x_shift = 4;
  parameters_.y_shift = 5;
  parameters_.time_factor = 2;
  parameters_.octave_count = 3;
  parameters_.row_factor = 1;
  parameters_.row_divisor = 4;
  parameters_.row_offset_factor = 2;
  parameters_.column_divisor = 4;
  for (int32_t i = 0; i < kWaveTableSize; ++i) wave_[i] = kWaveTable[i];
  noise_seed_ = show.clock_milliseconds();
  build_noise_tables(show.random, noise_seed_);
}

void WavesScene::build_noise_tables(Random& random, double seed) {
  random.seed_random(seed);
  auto draw = [&] { return static_cast<float>(random.random_real(0, 1)); };
  auto component = [&] { return draw() < 0.5f ? -1024 : 0; };
  for (int32_t i = 0; i < 256; ++i) {
    permutation_[i] = i;
    gradient_[i].x = component();
    gradient_[i].y = component();
    gradient_[i].z = component();
  }
  for (int32_t i = 0; i < 256; ++i) {
    const int32_t k = static_cast<int32_t>(std::floor(256.0 * draw()));
    std::swap(permutation_[i], permutation_[k]);
  }
  // The tail repeats the head, so hashed indices up to 513 need no wrap.
  for (int32_t i = 0; i < 258; ++i) {
    permutation_[256 + i] = permutation_[i];
    gradient_[256 + i] = gradient_[i];
  }
}


void WavesScene::draw_frame(Show& show) {
  draw(show, nearest(show.clock_milliseconds() - 8));
}

WavesScene::Axis WavesScene::axis(int32_t c) {
  const int32_t w = wrap(bits(c) + (1u << 30));
  Axis a;
  a.cell0 = (w >> 10) & 255;
  a.cell1 = (a.cell0 + 1) & 255;
  a.fraction0 = w & 1023;
  a.fraction1 = a.fraction0 - 1024;
  a.ease = (a.fraction0 * a.fraction0 * (3072 - 2 * a.fraction0)) >> 20;
  return a;
}

int32_t WavesScene::noise(int32_t x, int32_t y, int32_t z) const {
  const Axis ax = axis(x);
  const Axis ay = axis(y);
  const Axis az = axis(z);
  const int32_t i = permutation_[ax.cell0];
  const int32_t j = permutation_[ax.cell1];
  const int32_t b00 = permutation_[i + ay.cell0];
  const int32_t b10 = permutation_[j + ay.cell0];
  const int32_t b01 = permutation_[i + ay.cell1];
  const int32_t b11 = permutation_[j + ay.cell1];

  int32_t a = blend(dot(gradient_[b00 + az.cell0], ax.fraction0, ay.fraction0, az.fraction0),
                    dot(gradient_[b10 + az.cell0], ax.fraction1, ay.fraction0, az.fraction0),
                    ax.ease) >> 20;
  int32_t b = blend(dot(gradient_[b01 + az.cell0], ax.fraction0, ay.fraction1, az.fraction0),
                    dot(gradient_[b11 + az.cell0], ax.fraction1, ay.fraction1, az.fraction0),
                    ax.ease) >> 20;
  const int32_t c = blend(a, b, ay.ease);

  a = blend(dot(gradient_[b00 + az.cell1], ax.fraction0, ay.fraction0, az.fraction1),
            dot(gradient_[b10 + az.cell1], ax.fraction1, ay.fraction0, az.fraction1),
            ax.ease) >> 20;
  b = blend(dot(gradient_[b01 + az.cell1], ax.fraction0, ay.fraction1, az.fraction1),
            dot(gradient_[b11 + az.cell1], ax.fraction1, ay.fraction1, az.fraction1),
            ax.ease) >> 20;
  const int32_t d = blend(a, b, ay.ease);

  return blend(c, d, az.ease) >> 20;
}

int32_t WavesScene::turbulence(int32_t x, int32_t y, int32_t z, int32_t octaves) const {
  int32_t sum = 0;
  int32_t f = 1;
  for (int32_t o = 0; o < octaves; ++o) {
    const float q = static_cast<float>(static_cast<double>(noise(x, y, z)) / f);
    sum = nearest(sum + static_cast<double>(q));
    x = shift_left(x, 1);
    y = shift_left(y, 1);
    z = shift_left(z, 1);
    f = shift_left(f, 1);
  }
  return std::abs(sum);
}

FieldRow WavesScene::field_row(int32_t i, const int32_t* turbulence, int32_t* field) const {
  const FieldParameters& p = parameters_;
  return {turbulence,
          wave_.data(),
          static_cast<double>(p.row_factor * i),
          static_cast<double>(30 * p.row_offset_factor),
          static_cast<double>(p.row_divisor),
          static_cast<double>(p.column_divisor),
          field};
}

// The product of the two bent waves at lattice point (i, u) with turbulence n.
int32_t WavesScene::field_value(int32_t i, int32_t u, int32_t n) const {
  return bent_waves(field_row(i, nullptr, nullptr), u, n);
}

void WavesScene::fill_in_field() {
  for (int32_t i = 0; i < kLatticeRows; ++i) {
    auto& row = field_[2 * i];
    for (int32_t u = 0; u < kLatticeColumns - 1; ++u) {
      row[2 * u + 1] = (row[2 * u] + row[2 * u + 2]) >> 1;
    }
  }
  // Column 320 of the odd rows is left alone: no pixel shows it.
  for (int32_t i = 0; i < kLatticeRows - 1; ++i) {
    for (int32_t c = 0; c < kFieldColumns - 1; ++c) {
      field_[2 * i + 1][c] = (field_[2 * i][c] + field_[2 * i + 2][c]) >> 1;
    }
  }
}

void WavesScene::fill_lattice(int32_t t) {
  const FieldParameters& p = parameters_;
  const int32_t z = wrap(bits(p.time_factor) * bits(t));
  for (int32_t i = 0; i < kLatticeRows; ++i) {
    for (int32_t u = 0; u < kLatticeColumns; ++u) {
      const int32_t n =
          turbulence(shift_left(u, p.x_shift), shift_left(i, p.y_shift), z, p.octave_count);
      field_[2 * i][2 * u] = field_value(i, u, n);
    }
  }
}

void WavesScene::draw_plain(Show& show, int32_t t) {
  show.frame.clear();
  fill_lattice(t);
  fill_in_field();
  for (int32_t y = 0; y < kScreenHeight; ++y) {
    for (int32_t x = 0; x < kScreenWidth; ++x) {
      show.frame.plot(x, y, show.ramps[0][field_[field_cell(y)][field_cell(x)]]);
    }
  }
}

namespace {

void plain_noise_run(const NoiseCorners& c, const NoiseColumns& columns, int32_t begin,
                     int32_t end, int32_t* noise) {
  auto mix = [](uint32_t a, uint32_t b, uint32_t s) { return (a << 10) + (b - a) * s; };
  auto down = [](uint32_t w) { return bits(wrap(w) >> 20); };
  for (int32_t u = begin; u < end; ++u) {
    const uint32_t f0 = bits(columns.fraction0[u]);
    const uint32_t f1 = bits(columns.fraction1[u]);
    const uint32_t sx = bits(columns.ease[u]);
    const uint32_t a0 = down(mix(c.gx[0] * f0 + c.rest[0], c.gx[1] * f1 + c.rest[1], sx));
    const uint32_t b0 = down(mix(c.gx[2] * f0 + c.rest[2], c.gx[3] * f1 + c.rest[3], sx));
    const uint32_t a1 = down(mix(c.gx[4] * f0 + c.rest[4], c.gx[5] * f1 + c.rest[5], sx));
    const uint32_t b1 = down(mix(c.gx[6] * f0 + c.rest[6], c.gx[7] * f1 + c.rest[7], sx));
    noise[u] = wrap(down(mix(mix(a0, b0, c.sy), mix(a1, b1, c.sy), c.sz)));
  }
}

void plain_add_octave(int32_t* sum, const int32_t* noise, double weight) {
  for (int32_t u = 0; u < kPaddedColumns; ++u) sum[u] = nearest(sum[u] + noise[u] * weight);
}

void plain_field_row(const FieldRow& row) {
  for (int32_t u = 0; u < kLatticeColumns; ++u) {
    row.field[2 * u] = bent_waves(row, u, std::abs(row.turbulence[u]));
  }
}

// Asked once, at the first frame.
const WaveKernels& wave_kernels() {
#if defined(__wasm_simd128__)
  static const WaveKernels chosen = simd128_wave_kernels();
#else
  static const WaveKernels chosen =
      processor_has_avx2() ? avx2_wave_kernels() : plain_wave_kernels();
#endif
  return chosen;
}

}  // namespace

WaveKernels plain_wave_kernels() { return {plain_noise_run, plain_add_octave, plain_field_row}; }

// The turbulence of a whole lattice row at a time. Along a row only the x
// coordinate changes, and it stays in one noise cell for 64 >> octave lattice
// columns (with the show's x shift), so the hashing, the gradients and the
// y and z parts of the dot products are worked out once per run of columns.
// The words wrap exactly as in noise(), whose sums may be regrouped because
// wrapping addition and multiplication are associative; n / f is exact in
// single precision for these small powers of two, and so is n x (1 / f).
void WavesScene::fill_lattice_fast(int32_t t, const WaveKernels& kernels) {
  const FieldParameters& p = parameters_;
  const int32_t octaves = p.octave_count;
  // The x coordinates along a row, octave by octave: the same for every row.
  for (int32_t u = 0; u < kLatticeColumns; ++u) {
    int32_t x = shift_left(u, p.x_shift);
    for (int32_t o = 0; o < octaves; ++o) {
      const Axis a = axis(x);
      x_cells_[o][u] = a.cell0;
      x_fraction0_[o][u] = a.fraction0;
      x_fraction1_[o][u] = a.fraction1;
      x_ease_[o][u] = a.ease;
      x = shift_left(x, 1);
    }
  }
  const int32_t z0 = wrap(bits(p.time_factor) * bits(t));
  for (int32_t i = 0; i < kLatticeRows; ++i) {
    row_turbulence_.fill(0);
    int32_t f = 1;
    int32_t y = shift_left(i, p.y_shift);
    int32_t z = z0;
    for (int32_t o = 0; o < octaves; ++o) {
      const Axis ay = axis(y);
      const Axis az = axis(z);
      const NoiseColumns columns{x_fraction0_[o].data(), x_fraction1_[o].data(),
                                 x_ease_[o].data()};
      int32_t begin = 0;
      while (begin < kLatticeColumns) {
        const int32_t cell = x_cells_[o][begin];
        int32_t end = begin + 1;
        while (end < kLatticeColumns && x_cells_[o][end] == cell) ++end;

        const int32_t pi = permutation_[cell];
        const int32_t pj = permutation_[(cell + 1) & 255];
        const int32_t b00 = permutation_[pi + ay.cell0];
        const int32_t b10 = permutation_[pj + ay.cell0];
        const int32_t b01 = permutation_[pi + ay.cell1];
        const int32_t b11 = permutation_[pj + ay.cell1];
        const int32_t corners[8] = {b00 + az.cell0, b10 + az.cell0, b01 + az.cell0,
                                    b11 + az.cell0, b00 + az.cell1, b10 + az.cell1,
                                    b01 + az.cell1, b11 + az.cell1};
        NoiseCorners c;
        for (int32_t e = 0; e < 8; ++e) {
          const Gradient& g = gradient_[corners[e]];
          const int32_t fy = (e & 2) == 0 ? ay.fraction0 : ay.fraction1;
          const int32_t fz = e < 4 ? az.fraction0 : az.fraction1;
          c.gx[e] = bits(g.x);
          c.rest[e] = bits(g.y) * bits(fy) + bits(g.z) * bits(fz);
        }
        c.sy = bits(ay.ease);
        c.sz = bits(az.ease);
        kernels.noise_run(c, columns, begin, end, row_noise_.data());
        begin = end;
      }
      kernels.add_octave(row_turbulence_.data(), row_noise_.data(), 1.0 / f);
      y = shift_left(y, 1);
      z = shift_left(z, 1);
      f = shift_left(f, 1);
    }
    kernels.field_row(field_row(i, row_turbulence_.data(), field_[2 * i].data()));
  }
}

void WavesScene::draw(Show& show, int32_t t) { draw(show, t, wave_kernels()); }

void WavesScene::draw(Show& show, int32_t t, const WaveKernels& kernels) {
  if (parameters_.octave_count <= kFastOctaves) {
    fill_lattice_fast(t, kernels);
  } else {
    fill_lattice(t);
  }
  fill_in_field();

  // Every drawable pixel is written, so no clearing is needed first. Screen
  // rows that show the same field row are copies of each other.
  const PaletteRamp& ramp = show.ramps[0];
  uint32_t* const pixels = show.frame.data();
  std::array<uint32_t, kFieldColumns> colours;
  int32_t previous_cell_row = -1;
  for (int32_t y = 1; y <= 478; ++y) {
    uint32_t* const line = pixels + y * kScreenWidth;
    const int32_t cell_row = field_cell(y);
    if (cell_row == previous_cell_row) {
      std::memcpy(line + 1, line - kScreenWidth + 1, 638 * sizeof(uint32_t));
      continue;
    }
    previous_cell_row = cell_row;
    const auto& cells = field_[cell_row];
    // Each cell's colour once; screen columns 4k .. 4k + 3 show cells 2k, 2k,
    // 2k + 1 and 2k + 2 (halves to even), columns 1 .. 3 cells 0 .. 2.
    for (int32_t c = 0; c < kFieldColumns; ++c) colours[c] = ramp[cells[c]];
    line[1] = colours[0];
    line[2] = colours[1];
    line[3] = colours[2];
    for (int32_t k = 1; k < 159; ++k) {
      line[4 * k] = colours[2 * k];
      line[4 * k + 1] = colours[2 * k];
      line[4 * k + 2] = colours[2 * k + 1];
      line[4 * k + 3] = colours[2 * k + 2];
    }
    line[636] = colours[318];
    line[637] = colours[318];
    line[638] = colours[319];
  }
}

void WavesScene::enter(Show& show) { build_palette_ramp(show.ramps, 3, 1, 2, 0); }

void WavesScene::draw_pass(Show& show, Phase) { draw_frame(show); }

// Every pass follows from the clock alone.
void WavesScene::advance_pass(Show&, Phase) {}

// The noise tables follow from the clock's reading at prepare, which a show
// started on another clock read differently: a state restored brings the
// reading of its own show, and the tables are drawn again from it, with a
// generator of their own (the show's is restored apart).
void WavesScene::save(StateWriter& out, bool) const { out.put(noise_seed_); }

void WavesScene::restore(StateReader& in, Show&, bool) {
  double seed = 0.0;
  in.get(seed);
  if (seed == noise_seed_) return;
  noise_seed_ = seed;
  Random own;
  build_noise_tables(own, seed);
}

}  // namespace vesk
