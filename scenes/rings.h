#pragma once
// Scene: three tumbling centres of cosine rings, added and coloured.

#include <array>
#include <cstdint>
#include <memory>

#include "base/scene.h"
#include "base/show.h"

namespace vesk {

// The tumbling point list: the count, then one (x, y, z) triple per point.
// Points 1 to 3 carry the ring centres.
inline constexpr std::array<int32_t, 1 + 9 * 3> kRingPoints = {
    9,
    -50, -50, -50,
    50, 0, 0,
    -50, 50, 50,
    -50, 50, -50,
    -50, -50, 50,
    0, 25, 25,
    0, 25, -25,
    0, -25, 25,
    0, -25, -25,
};

class RingsScene final : public Scene {
 public:
  static constexpr int32_t kWidth = 320;  // the grid, and the ring table's distances
  static constexpr int32_t kHeight = 240;
  static constexpr int32_t kMaxPoints = (static_cast<int32_t>(kRingPoints.size()) - 1) / 3;

  // Reads the point list and fills the ring table, unless it is borrowed.
  void prepare(Show& show) override;
  void borrow_tables(const Scene& prepared) override;
  void enter(Show& show) override { build_ramp(show); }
  void draw_pass(Show& show, Phase phase) override;
  void advance_pass(Show& show, Phase phase) override;
  void save(StateWriter& out, bool running) const override;
  void restore(StateReader& in, Show& show, bool running) override;
  // Palette ramp 0 from near black through azure to cyan.
  static void build_ramp(Show& show);
  // One frame into the frame buffer: every 2 x 2 block is written.
  void draw_frame(Show& show);
  // The same frame written plainly, cell by cell through plot: the reference
  // that draw_frame must match.
  void draw_frame_plain(Show& show);

  // Turns the point list one frame further and projects it onto the grid.
  void rotate_and_project();

  // Ring value at horizontal distance a and vertical distance b from a centre.
  int32_t ring(int32_t a, int32_t b) const { return (*rows_)[b][kWidth + a]; }
  int32_t point_count() const { return count_; }
  // Point k (1..count) as projected in the latest frame: offsets from the
  // grid's centre, and the depth it was divided by.
  double projected_x(int32_t k) const { return projected_x_[k]; }
  double projected_y(int32_t k) const { return projected_y_[k]; }
  int32_t depth(int32_t k) const { return depth_[k]; }

  // The rotation angles about the x, y and z axes: whole degrees 0..359,
  // advanced once per frame and never reset.
  double angle_a = 0.0;
  double angle_b = 0.0;
  double angle_c = 0.0;

 private:
  struct Point {
    int32_t x, y, z;
  };
  // Centre k of this frame on the grid, after rotate_and_project.
  int32_t centre_x(int32_t k) const { return 160 + static_cast<int32_t>(projected_x_[k]); }
  int32_t centre_y(int32_t k) const { return 120 + static_cast<int32_t>(projected_y_[k]); }

  int32_t count_ = 0;
  std::array<Point, kMaxPoints + 1> points_{};  // 1..count
  std::array<double, kMaxPoints + 1> projected_x_{};
  std::array<double, kMaxPoints + 1> projected_y_{};
  std::array<int32_t, kMaxPoints + 1> depth_{};
  // The ring table, each row mirrored about its distance 0: entry i holds
  // distance |i - 320|, so that a grid row reads every centre front to back.
  // Entry 0 (distance 320) is never read. Built by prepare and never changed
  // afterwards, so another show may read it.
  using MirroredRows = std::array<std::array<uint8_t, 2 * kWidth>, kHeight>;
  std::unique_ptr<MirroredRows> own_rows_;
  const MirroredRows* rows_ = nullptr;
};

}  // namespace vesk
