#include "scenes/bump.h"

#include <cmath>

#include "base/maths.h"
#include "base/processor.h"
#include "scenes/block_rows.h"

namespace vesk {

namespace {

constexpr double kInverse255 = 0.00392156862745098;

// The light positions: amplitude and table of each coordinate per light.
constexpr std::array<double, 3> kAmplitudeX = {124.0, 32.0, 132.0};
constexpr std::array<double, 3> kAmplitudeY = {132.0, 121.0, 24.0};
constexpr std::array<int32_t, 3> kPhaseX = {0, 0, 3};  // sine of this phase
constexpr std::array<int32_t, 3> kPhaseY = {1, 2, 2};  // cosine of this phase
constexpr std::array<float, 4> kPhaseStep = {8.0f, 4.0f, 10.0f, 6.0f};

constexpr std::array<int32_t, 3> kFirstHue = {0, 300, 750};
constexpr std::array<int32_t, 3> kFirstAngle = {0, 90, 180};

// The light-map cell for the offset (u, v), column 0 or row 0 when either
// falls outside, without a branch on the picture's data.
inline int32_t light_cell(int32_t u, int32_t v) {
  const int32_t u_inside = -static_cast<int32_t>(static_cast<uint32_t>(u) <= 320u);
  const int32_t v_inside = -static_cast<int32_t>(static_cast<uint32_t>(v) <= 240u);
  return (u & u_inside) + ((v & v_inside) * BumpScene::kLightMapWidth);
}

}  // namespace

void BumpScene::prepare(Show&) {
  hue = kFirstHue;
  angle = kFirstAngle;
  use_avx2(true);
  if (tables_ != nullptr && own_ == nullptr) return;
  if (own_ == nullptr) own_ = std::make_unique<Tables>();
  Tables& tables = *own_;
  for (int32_t dy = -120; dy <= 120; ++dy) {
    for (int32_t dx = -160; dx <= 160; ++dx) {
      float d = static_cast<float>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
      if (d > 128.0f) d = 128.0f;
      const float t = static_cast<float>(255.0 * maths::sin((d / 1.5) * kDegreeFactor));
      const float level = 255.0f - t;
      const uint32_t grey = static_cast<uint32_t>(nearest(level));
      tables.light_levels[(dy + 120) * kLightMapWidth + dx + 160] = static_cast<uint8_t>(grey);
    }
  }

  for (int32_t i = 0; i <= kTableDegrees; ++i) {
    tables.sine[i] = maths::sin(i * kDegreeFactor);
    tables.cosine[i] = maths::cos(i * kDegreeFactor);
  }

  // Six phases round the wheel, one channel moving a step at a time towards
  // its bound: green up, red down, blue up, green down, red up, blue down.
  struct Move {
    int32_t channel;
    int32_t bound;
  };
  constexpr std::array<Move, 6> kMoves = {{{1, 255}, {0, 0}, {2, 255}, {1, 0}, {0, 255}, {2, 0}}};
  std::array<int32_t, 3> colour = {255, 0, 0};
  for (int32_t phase_index = 0; phase_index < 6; ++phase_index) {
    const Move move = kMoves[phase_index];
    for (int32_t step = 0; step < 256; ++step) {
      int32_t& c = colour[move.channel];
      if (c < move.bound) c += 1;
      if (c > move.bound) c -= 1;
      for (int32_t k = 0; k < 3; ++k) {
        tables.hue_wheel[256 * phase_index + step][k] = colour[k] * kInverse255;
      }
    }
  }
  tables_ = own_.get();
}

void BumpScene::borrow_tables(const Scene& prepared) {
  tables_ = static_cast<const BumpScene&>(prepared).tables_;
}


float BumpScene::brightness(int32_t degrees) {
  return static_cast<float>(std::fabs(maths::sin(degrees * kDegreeFactor)));
}

std::array<BumpScene::Light, BumpScene::kLights> BumpScene::step_lights() {
  std::array<Light, kLights> lights;
  for (int32_t l = 0; l < kLights; ++l) {
    const double x = kAmplitudeX[l] * sine(nearest(phase[kPhaseX[l]])) + 160;
    const double y = kAmplitudeY[l] * cosine(nearest(phase[kPhaseY[l]])) + 120;
    lights[l].x = nearest(x);
    lights[l].y = nearest(y);
  }
  for (int32_t l = 0; l < kLights; ++l) {
    hue[l] += 10;
    if (hue[l] > kHueRows) hue[l] = 0;
    lights[l].hue = hue[l];
  }
  for (int32_t l = 0; l < kLights; ++l) {
    angle[l] += 1;
    if (angle[l] > 359) angle[l] %= 360;
    lights[l].angle = angle[l];
  }
  return lights;
}

void BumpScene::advance_phases() {
  for (int32_t p = 0; p < 4; ++p) {
    phase[p] += kPhaseStep[p];
    if (phase[p] > static_cast<float>(kTableDegrees)) phase[p] -= static_cast<float>(kTableDegrees);
  }
}

void BumpScene::light_pass(const Show& show, const Light& light) {
  const float k = brightness(light.angle);
  const std::array<double, 3>& factor = hue_wheel(light.hue);
  for (int32_t y = 1; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      const Displacement d = show.images.relief_normal(x, y);
      int32_t u = d.dx - x + light.x + 160;
      int32_t v = d.dy - y + light.y + 120;
      if (u < 0 || u > 320) u = 0;
      if (v < 0 || v > 240) v = 0;
      const uint32_t s = light_map(u, v);
      uint32_t p = accumulator(x, y);
      if (p == 0) p = 1;  // an empty cell counts as blue 1
      std::array<int32_t, 3> next;
      for (int32_t c = 0; c < 3; ++c) {
        const int32_t shift = 16 - 8 * c;
        const int32_t add = nearest(static_cast<double>((s >> shift) & 255) * factor[c] * k);
        next[c] = static_cast<int32_t>((p >> shift) & 255) + add;
        if (next[c] > 255) next[c] = 255;
      }
      accumulator(x, y) = static_cast<uint32_t>((next[0] << 16) + (next[1] << 8) + next[2]);
    }
  }
}

void BumpScene::draw_frame_plain(Show& show) {
  show.frame.clear();

  const std::array<Light, kLights> lights = step_lights();
  for (const Light& light : lights) light_pass(show, light);
  advance_phases();

  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      const uint32_t a = accumulator(x, y);
      const uint32_t b = show.images.relief_colour(x, y);
      const uint32_t red = (((a >> 16) & 255) + ((b >> 16) & 255)) >> 1;
      const uint32_t green = (((a >> 8) & 255) + ((b >> 8) & 255)) >> 1;
      const uint32_t blue = ((a & 255) + (b & 255)) >> 1;
      show.frame.plot_block(x, y, red << 16 | green << 8 | blue);
      accumulator(x, y) = 0;
    }
  }
}

// The strip column by column, eight cells down at a time: the pictures are
// column-major, so this reads them front to back.
void light_strip(const BumpStrip& strip, int32_t y0, uint32_t* cells) {
  for (int32_t x = 0; x < kBumpCellsAcross; ++x) {
    const Displacement* normal = strip.normals + x * BumpScene::kHeight + y0;
    const uint32_t* colour = strip.colours + x * BumpScene::kHeight + y0;
    for (int32_t j = 0; j < kBumpStripRows; ++j) {
      const int32_t y = y0 + j;
      uint32_t lit = 0;  // row 0 is never lit
      if (y > 0) {
        const int32_t across = normal[j].dx - x;
        const int32_t down = normal[j].dy - y;
        // The first light finds the cell empty: blue 1.
        lit = 1;
        for (int32_t l = 0; l < 3; ++l) {
          const int32_t cell = light_cell(across + strip.origin_x[l], down + strip.origin_y[l]);
          lit += strip.additions[l][strip.levels[cell]];
        }
        lit = saturate_fields(lit);
      }
      const uint32_t mean = ((lit + to_fields(colour[j])) >> 1) & kFieldMask;
      cells[j * kBumpCellsAcross + x] = from_fields(mean);
    }
  }
}

bool BumpScene::use_avx2(bool wanted) {
  light_strip_ = light_strip;
  if (wanted && processor_has_avx2()) {
    if (LightStripFunction avx2 = light_strip_avx2()) light_strip_ = avx2;
  }
  return light_strip_ != light_strip;
}

// The plain frame, cell by cell instead of pass by pass: each cell takes its
// three lights in order and is composed at once, so the accumulator is never
// written (it is empty between frames either way), and every cell is drawn,
// so the clear before is not needed. A light map cell is a grey, so a light's
// addition depends only on the level and is worked out once per level. The
// additions are never negative, so clamping once after all three lights
// gives what clamping after each does. The cells go in strips of eight rows,
// which keeps the pictures and the light map in the cache.
void BumpScene::draw_frame(Show& show) {
  const std::array<Light, kLights> lights = step_lights();
  BumpStrip strip;
  for (int32_t l = 0; l < kLights; ++l) {
    const float k = brightness(lights[l].angle);
    const std::array<double, 3>& factor = hue_wheel(lights[l].hue);
    for (int32_t level = 0; level < 256; ++level) {
      const double s = level;
      additions_[l][level] = static_cast<uint32_t>(nearest(s * factor[0] * k)) << 20 |
                             static_cast<uint32_t>(nearest(s * factor[1] * k)) << 10 |
                             static_cast<uint32_t>(nearest(s * factor[2] * k));
    }
    strip.additions[l] = additions_[l].data();
    strip.origin_x[l] = lights[l].x + 160;
    strip.origin_y[l] = lights[l].y + 120;
  }
  advance_phases();

  strip.levels = tables_->light_levels.data();
  strip.normals = show.images.slot6.data();
  strip.colours = show.images.slot5.data();
  std::array<uint32_t, kBumpStripRows * kWidth> cells;
  for (int32_t y0 = 0; y0 < kHeight; y0 += kBumpStripRows) {
    light_strip_(strip, y0, cells.data());
    for (int32_t j = 0; j < kBumpStripRows; ++j) {
      plot_block_row(show.frame, y0 + j, &cells[j * kWidth]);
    }
  }
}

void BumpScene::draw_pass(Show& show, Phase) { draw_frame(show); }

void BumpScene::save(StateWriter& out, bool) const {
  out.put(phase);
  out.put(hue);
  out.put(angle);
}

void BumpScene::restore(StateReader& in, Show&, bool) {
  in.get(phase);
  in.get(hue);
  in.get(angle);
}

void BumpScene::advance_pass(Show&, Phase) {
  step_lights();
  advance_phases();
}

}  // namespace vesk
