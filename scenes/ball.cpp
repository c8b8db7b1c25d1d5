#include "scenes/ball.h"

#include <algorithm>
#include <cmath>

#include "base/maths.h"
#include "scenes/block_rows.h"

namespace vesk {

namespace {

// Ramp 1 runs t from 0 to 90 degrees; the channels turn at 0.9, 0.2 and 1
// times the degree factor.
constexpr double kRedTurn = 0.015707965;
constexpr double kGreenTurn = 0.003490658888888889;
constexpr double kBlueTurn = 0.01745329444444444;
// One step of k turns the texture's path by 1.5 and 1.2 degrees.
constexpr double kOffsetTurnX = 0.02617994166666667;
constexpr double kOffsetTurnY = 0.02094395333333333;
constexpr double kOffsetRadius = 80.0;
constexpr double kRayFraction = 0.95;
constexpr double kRayDecay = 0.85;

constexpr int32_t kCentreX = 160;
constexpr int32_t kCentreY = 120;
constexpr int32_t kQuarterRows = 120;
constexpr int32_t kQuarterColumns = 160;
// The columns whose map column u = 2X - 193 lies in 0..255.
constexpr int32_t kMapFirstColumn = 97;
constexpr int32_t kMapLastColumn = 224;
// Up-left, up-right, down-left, down-right.
constexpr int32_t kQuarters[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};

int32_t red_of(uint32_t p) { return static_cast<int32_t>((p >> 16) & 255); }
int32_t green_of(uint32_t p) { return static_cast<int32_t>((p >> 8) & 255); }
int32_t blue_of(uint32_t p) { return static_cast<int32_t>(p & 255); }

}  // namespace

// nearest(n + f) for the whole numbers n that the map supplies (n + f is
// exact in double precision): n + nearest(f), except when f lies exactly
// halfway, where the parity of the sum decides.
class BallScene::OffsetRounding {
 public:
  explicit OffsetRounding(float f) {
    const double floor_f = std::floor(static_cast<double>(f));
    halfway_ = static_cast<double>(f) - floor_f == 0.5;
    base_ = halfway_ ? static_cast<uint32_t>(static_cast<int32_t>(floor_f))
                     : static_cast<uint32_t>(nearest(f));
  }
  // The low 32 bits of nearest(n + f).
  uint32_t add(uint32_t n) const {
    const uint32_t s = n + base_;
    return halfway_ ? s + (s & 1u) : s;
  }

 private:
  uint32_t base_ = 0;
  bool halfway_ = false;
};

namespace {

// A colour as three 16-bit lanes (red at bit 32, green at 16, blue at 0), so
// that the row smoothing works on all three channels at once.
uint64_t to_lanes(uint32_t colour) {
  return (static_cast<uint64_t>(colour & 0xFF0000u) << 16) | ((colour & 0xFF00u) << 8) |
         (colour & 0xFFu);
}

uint32_t from_lanes(uint64_t lanes) {
  return static_cast<uint32_t>(((lanes >> 16) & 0xFF0000u) | ((lanes >> 8) & 0xFF00u) |
                               (lanes & 0xFFu));
}

// The channel-wise mean of two ramp entries, each channel rounded down.
uint32_t mean_colour(uint32_t p1, uint32_t p2) {
  return ((p1 >> 1) & 0x7F7F7Fu) + ((p2 >> 1) & 0x7F7F7Fu) + (p1 & p2 & 0x010101u);
}

}  // namespace

BallScene::BallScene() {
  for (int32_t x = 0; x < kGridWidth; ++x) ray_x_[x] = nearest(kRayFraction * x + 8);
  for (int32_t y = 0; y < kGridHeight; ++y) ray_y_[y] = nearest(kRayFraction * y + 6);
  for (int32_t s = 0; s < kDecayEntries; ++s) decay_[s] = nearest(s * kRayDecay);
}

void BallScene::prepare(Show& show) {
  // Ramp 1: dark to orange.
  for (int32_t i = 0; i < 256; ++i) {
    const double t = i * 90.0 / 255.0;
    const int32_t red = nearest(255 * maths::sin(t * kRedTurn));
    const int32_t green = nearest(255 * maths::sin(t * kGreenTurn));
    const int32_t blue = nearest(25.5 * maths::sin(t * kBlueTurn));
    show.ramps[1][i] = static_cast<uint32_t>(red << 16 | green << 8 | blue);
  }
  // Ramp 2: red first, green only from entry 51, blue steadily, up to white.
  build_palette_ramp(show.ramps, 4, 2, 1, 2);
}


void BallScene::draw_frame(Show& show) {
  const double t1 = show.clock_seconds();
  const double t2 = show.clock_seconds();
  draw(show, phase_counter(t1, t2));
}

int32_t BallScene::phase_counter(double t1, double t2) {
  return nearest((1000.0 * t2 - nearest(t1)) / 15.0);
}

void BallScene::next_offset(int32_t k) {
  fx_ = static_cast<float>(maths::cos(k * kOffsetTurnX) * kOffsetRadius);
  fy_ = static_cast<float>(maths::sin(k * kOffsetTurnY) * kOffsetRadius);
}

void BallScene::draw_plain(Show& show, int32_t k) {
  show.frame.clear();
  const Images& images = show.images;
  for (const auto& quarter : kQuarters) {
    const int32_t sy = quarter[0];
    const int32_t sx = quarter[1];
    for (int32_t i = 0; i < kQuarterRows; ++i) {
      const int32_t y = kCentreY + sy * i;
      int32_t smooth_r = 0;
      int32_t smooth_g = 0;
      int32_t smooth_b = 0;
      for (int32_t j = 0; j < kQuarterColumns; ++j) {
        const int32_t x = kCentreX + sx * j;
        glow_[y][x] = 0;
        int32_t w = 0;
        const int32_t u = 2 * x - 193;
        const int32_t v = 2 * y - 113;
        if (u >= 0 && u <= 255 && v >= 0 && v <= 255) {
          const uint32_t m = images.ball_map(u, v);
          if (red_of(m) == 0) {
            const int32_t px = nearest(2.0 * m + static_cast<double>(fx_)) & 255;
            const int32_t py = nearest(green_of(m) + static_cast<double>(fy_)) & 255;
            glow_[y][x] = images.ball_glyphs(px, py);
            w = images.ball_pattern(px, py);
          }
        }
        const int32_t ax = nearest(kRayFraction * x + 8);
        const int32_t ay = nearest(kRayFraction * y + 6);
        const int32_t a = glow_[ay][ax];
        glow_[y][x] = nearest((glow_[y][x] + a) * kRayDecay);

        const int32_t colour_k = std::clamp(2 * w + glow_[y][x], 0, 255);
        const int32_t colour_n = std::clamp(2 * glow_[y][x], 0, 255);
        const uint32_t p1 = show.ramps[1][colour_k];
        const uint32_t p2 = show.ramps[2][colour_n];
        const int32_t r = (red_of(p1) + red_of(p2)) >> 1;
        const int32_t g = (green_of(p1) + green_of(p2)) >> 1;
        const int32_t b = (blue_of(p1) + blue_of(p2)) >> 1;
        if (j == 0) {
          smooth_r = r;
          smooth_g = g;
          smooth_b = b;
        } else {
          smooth_r = nearest((smooth_r + r) / 2.0);
          smooth_g = nearest((smooth_g + g) / 2.0);
          smooth_b = nearest((smooth_b + b) / 2.0);
        }
        show.frame.plot_block(x, y, static_cast<uint32_t>(smooth_r << 16 | smooth_g << 8 | smooth_b));
      }
    }
  }
  next_offset(k);
}

// The same frame with the per-cell work cut down, a whole grid row at a time:
// the ray samples and the decay come from tables, the texture offset is
// rounded once per frame, the colours of cells without the second texture come
// from a table per glow value, the smoothing halves all three channels at once
// without floating point, and each row goes to the frame with plot_block_row.
//
// The quarters need not run one after another: a cell reads only cells nearer
// the centre row and column, within its own quarter, and the centre row and
// column come out the same in both quarters that share them. So rows are
// taken in pairs, 120 - i and 120 + i, both halves of each at once, which
// gives the four smoothing chains side by side. The cells cover columns
// 2..638 and rows 2..478; row 1 is cleared, column 1 is cell 0's (black).
void BallScene::draw(Show& show, int32_t k) {
  for (int32_t x = 1; x <= 638; ++x) show.frame.plot(x, 1, 0);
  const PaletteRamp& ramp1 = show.ramps[1];
  const PaletteRamp& ramp2 = show.ramps[2];
  // With w = 0 both colour indices follow from the glow alone.
  for (int32_t g = 0; g < 256; ++g) {
    glow_lanes_[g] = to_lanes(mean_colour(ramp1[g], ramp2[std::min(2 * g, 255)]));
  }
  const OffsetRounding round_x(fx_);
  const OffsetRounding round_y(fy_);

  alignas(16) std::array<uint64_t, kGridWidth> up_lanes{};
  alignas(16) std::array<uint64_t, kGridWidth> down_lanes{};
  alignas(16) std::array<uint32_t, kGridWidth> up_cells{};
  alignas(16) std::array<uint32_t, kGridWidth> down_cells{};
  for (int32_t i = 0; i < kQuarterRows; ++i) {
    const int32_t up = kCentreY - i;
    const int32_t down = kCentreY + i;
    row_lanes(show, up, round_x, round_y, up_lanes.data());
    if (i == 0) {
      smooth_row(up_lanes.data(), up_cells.data());
    } else {
      row_lanes(show, down, round_x, round_y, down_lanes.data());
      smooth_rows(up_lanes.data(), down_lanes.data(), up_cells.data(), down_cells.data());
      plot_block_row(show.frame, down, down_cells.data());
    }
    plot_block_row(show.frame, up, up_cells.data());
  }
  next_offset(k);
}

// Glow and colour of cells 1..319 of row y, as lanes. Rows whose ray samples
// lie in another row (all but those near the centre row) take their cells in
// any order; the others outwards from the centre column, where a cell may
// sample itself or a cell of its own row just done.
void BallScene::row_lanes(const Show& show, int32_t y, const OffsetRounding& round_x,
                          const OffsetRounding& round_y, uint64_t* lanes) {
  const Images& images = show.images;
  const PaletteRamp& ramp1 = show.ramps[1];
  const PaletteRamp& ramp2 = show.ramps[2];
  int32_t* const glow_row = glow_[y].data();
  const int32_t* const sample_row = glow_[ray_y_[y]].data();
  const int32_t v = 2 * y - 113;
  const uint32_t* const map_row =
      v >= 0 && v <= 255 ? &images.slot1[static_cast<size_t>(v) * 256] : nullptr;
  // nearest(sum x 0.85), from the table where it reaches.
  const auto decayed = [&](int32_t sum) __attribute__((always_inline)) {
    return sum < kDecayEntries ? decay_[sum] : nearest(sum * kRayDecay);
  };
  // Worked out in line at each of its loops: as a call per cell, it costs as
  // much as the rest of the frame.
  const auto cell = [&](int32_t x, bool own_row) __attribute__((always_inline)) {
    int32_t source = 0;
    int32_t w = 0;
    const uint32_t u = static_cast<uint32_t>(2 * x - 193);
    if (map_row != nullptr && u <= 255) {
      const uint32_t m = map_row[u];
      if ((m & 0xFF0000u) == 0) {
        const uint32_t px = round_x.add(2 * m) & 255;
        const uint32_t py = round_y.add((m >> 8) & 255) & 255;
        source = images.slot2[py * 256 + px];
        w = images.slot3[py * 256 + px];
      }
    }
    // Near the centre a cell samples itself: its own new value.
    const int32_t ax = ray_x_[x];
    const int32_t a = own_row && ax == x ? source : sample_row[ax];
    const int32_t glow = decayed(source + a);
    glow_row[x] = glow;
    lanes[x] = w == 0 ? glow_lanes_[std::min(glow, 255)]
                      : to_lanes(mean_colour(ramp1[std::min(2 * w + glow, 255)],
                                             ramp2[std::min(2 * glow, 255)]));
  };
  // A cell outside the ball map has no texel: its glow and colour come from
  // the sampled glow alone.
  const auto glow_only = [&](int32_t x) __attribute__((always_inline)) {
    const int32_t glow = decayed(sample_row[ray_x_[x]]);
    glow_row[x] = glow;
    lanes[x] = glow_lanes_[std::min(glow, 255)];
  };
  if (ray_y_[y] != y) {
    const int32_t map_first = map_row != nullptr ? kMapFirstColumn : kGridWidth;
    const int32_t map_end = map_row != nullptr ? kMapLastColumn + 1 : kGridWidth;
    for (int32_t x = 1; x < map_first; ++x) glow_only(x);
    for (int32_t x = map_first; x < map_end; ++x) cell(x, false);
    for (int32_t x = map_end; x < kGridWidth; ++x) glow_only(x);
  } else {
    for (int32_t j = 0; j < kQuarterColumns; ++j) cell(kCentreX - j, true);
    for (int32_t j = 1; j < kQuarterColumns; ++j) cell(kCentreX + j, true);
  }
}

namespace {

// nearest((S + c) / 2) in every lane: halves go to even.
inline uint64_t smooth_step(uint64_t smooth, uint64_t lanes) {
  constexpr uint64_t kLaneMask = 0x000000FF00FF00FFull;
  constexpr uint64_t kLaneOnes = 0x0000000100010001ull;
  const uint64_t total = smooth + lanes;
  const uint64_t halved = (total >> 1) & kLaneMask;
  return halved + (total & halved & kLaneOnes);
}

}  // namespace

// Each half of the row smoothed outwards from the centre column, whose cell
// starts both runs unsmoothed.
void BallScene::smooth_row(const uint64_t* lanes, uint32_t* cells) {
  uint64_t left = lanes[kCentreX];
  uint64_t right = left;
  cells[kCentreX] = from_lanes(left);
  for (int32_t j = 1; j < kQuarterColumns; ++j) {
    left = smooth_step(left, lanes[kCentreX - j]);
    right = smooth_step(right, lanes[kCentreX + j]);
    cells[kCentreX - j] = from_lanes(left);
    cells[kCentreX + j] = from_lanes(right);
  }
}

// Two rows at once: four chains that do not wait for one another.
void BallScene::smooth_rows(const uint64_t* up, const uint64_t* down, uint32_t* up_cells,
                            uint32_t* down_cells) {
  uint64_t up_left = up[kCentreX], up_right = up_left;
  uint64_t down_left = down[kCentreX], down_right = down_left;
  up_cells[kCentreX] = from_lanes(up_left);
  down_cells[kCentreX] = from_lanes(down_left);
  for (int32_t j = 1; j < kQuarterColumns; ++j) {
    up_left = smooth_step(up_left, up[kCentreX - j]);
    up_right = smooth_step(up_right, up[kCentreX + j]);
    down_left = smooth_step(down_left, down[kCentreX - j]);
    down_right = smooth_step(down_right, down[kCentreX + j]);
    up_cells[kCentreX - j] = from_lanes(up_left);
    up_cells[kCentreX + j] = from_lanes(up_right);
    down_cells[kCentreX - j] = from_lanes(down_left);
    down_cells[kCentreX + j] = from_lanes(down_right);
  }
}

void BallScene::draw_pass(Show& show, Phase) { draw_frame(show); }

void BallScene::save(StateWriter& out, bool) const {
  out.put(fx_);
  out.put(fy_);
}

void BallScene::restore(StateReader& in, Show&, bool) {
  in.get(fx_);
  in.get(fy_);
}

// The texture offset is all a pass leaves behind.
void BallScene::advance_pass(Show& show, Phase) {
  const double t1 = show.clock_seconds();
  const double t2 = show.clock_seconds();
  next_offset(phase_counter(t1, t2));
}

}  // namespace vesk
