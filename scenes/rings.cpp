/*
 * Adds up three sets of concentric rings around moving centres and colours each cell by the sum.
 * Preparation loads the points and fills a table of ring values by distance, unless one was
 * borrowed first. Each pass then turns the points by one step, projects them and takes the first
 * three as centres. The table must be in place before draw_frame runs.
 */
#include "scenes/rings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/maths.h"
#include "scenes/block_rows.h"

namespace vesk {

namespace {

constexpr double kIncrementA = 1.15;
constexpr double kIncrementB = 0.88;
constexpr double kIncrementC = 1.95;
constexpr int32_t kCameraDistance = 640;
constexpr int32_t kProjectionScale = 512;

// The result is a whole degree, so from whole angles the increments 1.15, 0.88 and 1.95 act as
// steps of 1, 1 and 2 degrees: 10 + 0.88 becomes 11, and 359 + 1.15 wraps to 0.
double advance(double angle, double increment) {
  return static_cast<double>(nearest(angle + increment) % 360);
}

}  // namespace

void RingsScene::prepare(Show&) {
  // Element 0 of the list is the point count and the triples follow, so point 1 is elements 1 to 3
  // and point 2 is elements 4 to 6.
  count_ = std::min(kRingPoints[0], kMaxPoints);
  for (int32_t k = 1; k <= count_; ++k) {
    points_[k] = {kRingPoints[3 * k - 2], kRingPoints[3 * k - 1], kRingPoints[3 * k]};
  }

  // A borrowed table is kept as it is; a scene that owns its table fills it again.
  if (rows_ != nullptr && own_rows_ == nullptr) return;
  if (own_rows_ == nullptr) own_rows_ = std::make_unique<MirroredRows>();
  MirroredRows& rows = *own_rows_;
  for (int32_t b = 0; b < kHeight; ++b) {
    for (int32_t a = 0; a < kWidth; ++a) {
      const double distance = std::sqrt(static_cast<double>(a * a + b * b));
      double v = maths::cos(distance * kDegreeFactor / 0.07 + 180) * 102 + 25;
      v = v - 1;
      // The cosine swings v between -78 and 126; cutting off the negative part leaves dark gaps
      // between the rings and lets the value fit a byte.
      if (v < 0) v = 0;
      const auto value = static_cast<uint8_t>(nearest(v));
      rows[b][kWidth + a] = value;
      if (a > 0) rows[b][kWidth - a] = value;
    }
  }
  rows_ = own_rows_.get();
}

// Shares the table without copying it: the scene that owns it must outlive this one. Call this
// before prepare, or prepare builds a table of its own.
void RingsScene::borrow_tables(const Scene& prepared) {
  rows_ = static_cast<const RingsScene&>(prepared).rows_;
}

void RingsScene::build_ramp(Show& show) { build_palette_ramp(show.ramps, 0, 1, 2, 0); }


// Moves the angles on at every call, so call it once per pass.
void RingsScene::rotate_and_project() {
  angle_a = advance(angle_a, kIncrementA);
  angle_b = advance(angle_b, kIncrementB);
  angle_c = advance(angle_c, kIncrementC);
  const double sin_a = maths::sin(angle_a * kDegreeFactor);
  const double cos_a = maths::cos(angle_a * kDegreeFactor);
  const double sin_b = maths::sin(angle_b * kDegreeFactor);
  const double cos_b = maths::cos(angle_b * kDegreeFactor);
  const double sin_c = maths::sin(angle_c * kDegreeFactor);
  const double cos_c = maths::cos(angle_c * kDegreeFactor);

  for (int32_t k = 1; k <= count_; ++k) {
    const double x = points_[k].x;
    const double y = points_[k].y;
    const double z = points_[k].z;
    // About the x axis, then the y axis (seen from the camera), then the z axis.
    const int32_t y1 = nearest(y * cos_a - z * sin_a);
    const int32_t z1 = nearest(y * sin_a + z * cos_a);
    const double x2 = x * cos_b - z1 * sin_b;
    const int32_t depth = nearest(kCameraDistance - x * sin_b - z1 * cos_b);
    const int32_t x3 = nearest(x2 * cos_c - y1 * sin_c);
    const int32_t y3 = nearest(x2 * sin_c + y1 * cos_c);
    depth_[k] = depth;
    // Integer division drops the fraction toward zero: -50 at depth 600 gives -42. The points must
    // stay nearer the origin than the camera distance, or depth could reach zero.
    projected_x_[k] = static_cast<double>((x3 * kProjectionScale) / depth);
    projected_y_[k] = static_cast<double>((y3 * kProjectionScale) / depth);
  }
}

void RingsScene::draw_frame_plain(Show& show) {
  rotate_and_project();
  const PaletteRamp& ramp = show.ramps[0];
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      int32_t s = 0;
      for (int32_t k = 1; k <= 3; ++k) {
        s += ring(std::abs(centre_x(k) - x), std::abs(centre_y(k) - y));
      }
      // Three rings can add up to 3 * 126 = 378, past the ramp's last index used here.
      if (s > 255) s = 255;
      show.frame.plot_block(x, y, ramp[s]);
    }
  }
}

// The plain frame a grid row at a time, each centre's ring values read front
// to back from its mirrored row. The point list keeps the centres within
// 90..227 across and 50..188 down, so every read lies inside those rows.
void RingsScene::draw_frame(Show& show) {
  rotate_and_project();
  const PaletteRamp& ramp = show.ramps[0];
  std::array<int32_t, 3> start;  // where column 0 falls in each centre's mirrored row
  // With a centre at column 100, column 90 reads entry kWidth - 10, which mirrors kWidth + 10, so
  // the loop needs no absolute value.
  for (int32_t k = 1; k <= 3; ++k) start[k - 1] = kWidth - centre_x(k);
  std::array<uint32_t, kWidth> cells;
  for (int32_t y = 0; y < kHeight; ++y) {
    const uint8_t* ring0 = &(*rows_)[std::abs(centre_y(1) - y)][start[0]];
    const uint8_t* ring1 = &(*rows_)[std::abs(centre_y(2) - y)][start[1]];
    const uint8_t* ring2 = &(*rows_)[std::abs(centre_y(3) - y)][start[2]];
    for (int32_t x = 0; x < kWidth; ++x) {
      const int32_t s = ring0[x] + ring1[x] + ring2[x];
      cells[x] = ramp[std::min(s, 255)];
    }
    plot_block_row(show.frame, y, cells.data());
  }
}

void RingsScene::draw_pass(Show& show, Phase) { draw_frame(show); }

void RingsScene::save(StateWriter& out, bool) const {
  out.put(angle_a);
  out.put(angle_b);
  out.put(angle_c);
}

// The angles suffice, since the next pass works out the projected points from them.
void RingsScene::restore(StateReader& in, Show&, bool) {
  in.get(angle_a);
  in.get(angle_b);
  in.get(angle_c);
}

void RingsScene::advance_pass(Show&, Phase) { rotate_and_project(); }

}  // namespace vesk
