/*
 * Draws ring patterns by table lookup: prepare() stores the ring brightness by distance once, so a
 * frame only adds three lookups for each 2x2 block and colours the sum through show.ramps[0]. Each
 * frame first turns and projects the points, then draws around three centres. prepare() must come
 * before run(), which builds the ramp ahead of its first frame.
 */
#include "effects/rings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "shell/scene_loop.h"

namespace vesk {

namespace {

constexpr double kIncrementA = 1.15;
constexpr double kIncrementB = 0.88;
constexpr double kIncrementC = 1.95;
constexpr int32_t kCameraDistance = 640;
constexpr int32_t kProjectionScale = 512;

// Rounds to whole degrees at every step, so the three increments act as 1, 1 and 2 degrees a
// frame: from 10, both 11.15 and 10.88 give 11, and 11.95 gives 12. The remainder wraps the angle:
// 359 + 1.95 rounds to 361 and becomes 1.
double advance(double angle, double increment) {
  return static_cast<double>(nearest(angle + increment) % 360);
}

}  // namespace

void RingsScene::prepare(Show&) {
  // Entry 0 of the list is its count and the triples follow, so point 1 is entries 1 to 3 and
  // point 2 entries 4 to 6.
  count_ = std::min(kRingPoints[0], kMaxPoints);
  for (int32_t k = 1; k <= count_; ++k) {
    points_[k] = {kRingPoints[3 * k - 2], kRingPoints[3 * k - 1], kRingPoints[3 * k]};
  }

  for (int32_t b = 0; b < kHeight; ++b) {
    for (int32_t a = 0; a < kWidth; ++a) {
      // Distance from the table's corner: one quadrant is enough, since lookups use absolute
      // offsets from a centre.
      const double distance = std::sqrt(static_cast<double>(a * a + b * b));
      double v = std::cos(distance * kDegreeFactor / 0.07 + 180) * 102 + 25;
      v = v - 1;
      // v lies between -78 and 126 here; the negative part is cut off so that it fits a byte.
      if (v < 0) v = 0;
      ring_table_[b * kWidth + a] = static_cast<uint8_t>(nearest(v));
    }
  }
}

void RingsScene::build_ramp(Show& show) { build_palette_ramp(show.ramps, 0, 1, 2, 0); }

void RingsScene::run(Show& show, int32_t duration) {
  build_ramp(show);
  run_timed_scene(show, duration, [&] { draw_frame(show); });
}

void RingsScene::rotate_and_project() {
  angle_a = advance(angle_a, kIncrementA);
  angle_b = advance(angle_b, kIncrementB);
  angle_c = advance(angle_c, kIncrementC);
  const double sin_a = std::sin(angle_a * kDegreeFactor);
  const double cos_a = std::cos(angle_a * kDegreeFactor);
  const double sin_b = std::sin(angle_b * kDegreeFactor);
  const double cos_b = std::cos(angle_b * kDegreeFactor);
  const double sin_c = std::sin(angle_c * kDegreeFactor);
  const double cos_c = std::cos(angle_c * kDegreeFactor);

  for (int32_t k = 1; k <= count_; ++k) {
    const double x = points_[k].x;
    const double y = points_[k].y;
    const double z = points_[k].z;
    // About the x axis, then the y axis (seen from the camera), then the z axis.
    const int32_t y1 = nearest(y * cos_a - z * sin_a);
    const int32_t z1 = nearest(y * sin_a + z * cos_a);
    const double x2 = x * cos_b - z1 * sin_b;
    // The origin has depth 640. Depth divides below, so points must stay closer to the origin than
    // that to keep it above 0.
    const int32_t depth = nearest(kCameraDistance - x * sin_b - z1 * cos_b);
    const int32_t x3 = nearest(x2 * cos_c - y1 * sin_c);
    const int32_t y3 = nearest(x2 * sin_c + y1 * cos_c);
    depth_[k] = depth;
    // The division is on integers and drops the fraction before the conversion: x3 = 101 at depth
    // 640 gives 51712 / 640 = 80, not 80.8.
    projected_x_[k] = static_cast<double>((x3 * kProjectionScale) / depth);
    projected_y_[k] = static_cast<double>((y3 * kProjectionScale) / depth);
  }
}

// Looks up and plots block by block. Like draw_frame(), it advances the angles, so calling both
// for one frame would turn the points twice.
void RingsScene::draw_frame_plain(Show& show) {
  rotate_and_project();
  const PaletteRamp& ramp = show.ramps[0];
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      int32_t s = 0;
      for (int32_t k = 1; k <= 3; ++k) {
        s += ring(std::abs(centre_x(k) - x), std::abs(centre_y(k) - y));
      }
      if (s > 255) s = 255;
      show.frame.plot_block(x, y, ramp[s]);
    }
  }
}

void RingsScene::draw_frame(Show& show) {
  rotate_and_project();
  const PaletteRamp& ramp = show.ramps[0];
  uint32_t* frame = show.frame.data();

  // For each centre, the ring values of one grid row, by column: |cx - x|
  // walks the table row down to 0 and back up.
  std::array<std::array<uint8_t, kWidth>, 3> row_values;
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t k = 1; k <= 3; ++k) {
      const uint8_t* table_row = &ring_table_[std::abs(centre_y(k) - y) * kWidth];
      const int32_t cx = centre_x(k);
      uint8_t* values = row_values[k - 1].data();
      for (int32_t x = 0; x < kWidth; ++x) values[x] = table_row[std::abs(cx - x)];
    }
    std::array<uint32_t, kWidth> colours;
    for (int32_t x = 0; x < kWidth; ++x) {
      // Three values of up to 126 can reach 378, hence the limit of 255 on the ramp index.
      const int32_t s = row_values[0][x] + row_values[1][x] + row_values[2][x];
      colours[x] = ramp[std::min(s, 255)];
    }
    // The block rows 2y and 2y + 1, without the border plot() would drop.
    for (int32_t row = 2 * y; row <= 2 * y + 1; ++row) {
      if (row < 1 || row > 478) continue;
      uint32_t* line = frame + row * kScreenWidth;
      // Column 0 is left alone, so the first block gives one pixel a row, as does the last at
      // column 638.
      line[1] = colours[0];
      for (int32_t x = 1; x < kWidth - 1; ++x) {
        line[2 * x] = colours[x];
        line[2 * x + 1] = colours[x];
      }
      line[638] = colours[kWidth - 1];
    }
  }
}

}  // namespace vesk
