#include "scenes/ball.h"

#include <algorithm>
#include <cmath>

#include "base/scene_loop.h"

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
// Up-left, up-right, down-left, down-right.
constexpr int32_t kQuarters[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};

int32_t red_of(uint32_t p) { return static_cast<int32_t>((p >> 16) & 255); }
int32_t green_of(uint32_t p) { return static_cast<int32_t>((p >> 8) & 255); }
int32_t blue_of(uint32_t p) { return static_cast<int32_t>(p & 255); }

// nearest(n + f) for the whole numbers n that the map supplies (n + f is
// exact in double precision): n + nearest(f), except when f lies exactly
// halfway, where the parity of the sum decides.
class OffsetRounding {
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
    const int32_t red = nearest(255 * std::sin(t * kRedTurn));
    const int32_t green = nearest(255 * std::sin(t * kGreenTurn));
    const int32_t blue = nearest(25.5 * std::sin(t * kBlueTurn));
    show.ramps[1][i] = static_cast<uint32_t>(red << 16 | green << 8 | blue);
  }
  // Ramp 2: red first, green only from entry 51, blue steadily, up to white.
  build_palette_ramp(show.ramps, 4, 2, 1, 2);
}

void BallScene::run(Show& show, int32_t duration) {
  run_timed_scene(show, duration, [&] { draw_frame(show); });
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
  fx_ = static_cast<float>(std::cos(k * kOffsetTurnX) * kOffsetRadius);
  fy_ = static_cast<float>(std::sin(k * kOffsetTurnY) * kOffsetRadius);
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

// The same walk with the per-cell work cut down: the ray samples and the decay
// come from tables, the texture offset is rounded once per frame, the colours
// of cells without the second texture come from a table per glow value, the
// smoothing halves all three channels at once without floating point, and the
// blocks are stored straight into the frame (clipped where plot() would clip).
// The cells cover columns 2..638 and rows 2..478, so of the clear only column 1
// and row 1 remain to be done.
void BallScene::draw(Show& show, int32_t k) {
  for (int32_t y = 1; y <= 478; ++y) show.frame.plot(1, y, 0);
  for (int32_t x = 1; x <= 638; ++x) show.frame.plot(x, 1, 0);

  const Images& images = show.images;
  const PaletteRamp& ramp1 = show.ramps[1];
  const PaletteRamp& ramp2 = show.ramps[2];
  // With w = 0 both colour indices follow from the glow alone.
  std::array<uint64_t, 256> glow_lanes;
  for (int32_t g = 0; g < 256; ++g) {
    glow_lanes[g] = to_lanes(mean_colour(ramp1[g], ramp2[std::min(2 * g, 255)]));
  }
  const OffsetRounding round_x(fx_);
  const OffsetRounding round_y(fy_);
  uint32_t* const pixels = show.frame.data();
  constexpr uint64_t kLaneMask = 0x000000FF00FF00FFull;
  constexpr uint64_t kLaneOnes = 0x0000000100010001ull;

  for (const auto& quarter : kQuarters) {
    const int32_t sy = quarter[0];
    const int32_t sx = quarter[1];
    for (int32_t i = 0; i < kQuarterRows; ++i) {
      const int32_t y = kCentreY + sy * i;
      int32_t* const glow_row = glow_[y].data();
      const int32_t* const sample_row = glow_[ray_y_[y]].data();
      const bool samples_own_row = ray_y_[y] == y;
      const int32_t v = 2 * y - 113;
      const uint32_t* const map_row =
          v >= 0 && v <= 255 ? &images.slot1[static_cast<size_t>(v) * 256] : nullptr;
      uint32_t* const top = pixels + 2 * y * kScreenWidth;
      const bool has_bottom = 2 * y + 1 <= 478;
      uint64_t smooth = 0;
      for (int32_t j = 0; j < kQuarterColumns; ++j) {
        const int32_t x = kCentreX + sx * j;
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
        const int32_t a = samples_own_row && ax == x ? source : sample_row[ax];
        const int32_t sum = source + a;
        const int32_t glow =
            sum < kDecayEntries ? decay_[sum] : nearest(sum * kRayDecay);
        glow_row[x] = glow;

        const uint64_t lanes =
            w == 0 ? glow_lanes[std::min(glow, 255)]
                   : to_lanes(mean_colour(ramp1[std::min(2 * w + glow, 255)],
                                          ramp2[std::min(2 * glow, 255)]));
        if (j == 0) {
          smooth = lanes;
        } else {
          // nearest((S + c) / 2) in every lane: halves go to even.
          const uint64_t total = smooth + lanes;
          const uint64_t halved = (total >> 1) & kLaneMask;
          smooth = halved + (total & halved & kLaneOnes);
        }
        const uint32_t colour = from_lanes(smooth);
        // Cells of column 319 and row 239 reach the border, which stays black.
        uint32_t* const block = top + 2 * x;
        const bool has_right = x != kGridWidth - 1;
        block[0] = colour;
        if (has_right) block[1] = colour;
        if (has_bottom) {
          block[kScreenWidth] = colour;
          if (has_right) block[kScreenWidth + 1] = colour;
        }
      }
    }
  }
  next_offset(k);
}

}  // namespace vesk
