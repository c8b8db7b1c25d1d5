#pragma once
// The finale's background: a sliding checkerboard floor seen in perspective,
// and its mirror image across the top of the screen.

#include <array>
#include <cstdint>

#include "base/frame_buffer.h"
#include "base/scene.h"
#include "base/random.h"

namespace vesk {

// The grid: 21 rows of 53 points, one quad between four neighbours.
inline constexpr int32_t kFloorColumns = 53;
inline constexpr int32_t kFloorRows = 21;
inline constexpr int32_t kFloorPoints = kFloorColumns * kFloorRows;                // 1113
inline constexpr int32_t kFloorQuads = (kFloorColumns - 1) * (kFloorRows - 1);     // 1040

// The floor is computed at half resolution; the buffer has one spare row
// (240) that stays black and gives the reflection its dark top edge.
inline constexpr int32_t kFloorBufferWidth = 320;
inline constexpr int32_t kFloorBufferHeight = 241;

struct FloorPoint {
  double x = 0.0, y = 0.0, z = 0.0;  // model position
  double sx = 0.0, sy = 0.0;         // projected, half-resolution screen
};

struct FloorQuad {
  int32_t a = 0, b = 0, c = 0, d = 0;  // point numbers, 1-based
  int32_t red = 0, green = 0, blue = 0;
};

// A corner of a triangle on the half-resolution screen.
struct FloorCorner {
  int32_t x = 0;
  int32_t y = 0;
};

class Floor {
 public:
  // Builds the grid of points, the quads and their colours; sets the speed.
  void prepare_floor();
  // Empties the floor buffer; once, when the finale starts.
  void reset_floor();
  // Fills every quad at the positions of the latest advance_floor().
  void draw_floor(FrameBuffer& frame);
  // The same quads into the floor buffer alone, for a pass nobody sees: the
  // frame is left as it is.
  void draw_floor_buffer(FrameBuffer& frame);
  // Projects the points, changes the motion when it is due, moves the camera.
  void advance_floor(Random& random, double now);
  // A new random direction of motion (the viewer's Tab).
  void new_motion_mode(Random& random);
  // The floor buffer, upside down, over screen rows 0..179.
  void draw_reflection(FrameBuffer& frame);

  // One flat-coloured triangle, scanline by scanline from the bottom corner
  // up; only spans whose long edge lies left of the short edge are drawn.
  void fill_triangle(FrameBuffer& frame, FloorCorner p1, FloorCorner p2, FloorCorner p3,
                     uint32_t colour);
  // Half-resolution cells a..b of row y, cut to columns 1..318, as 2 x 2
  // blocks on the screen and into the floor buffer.
  void fill_span(FrameBuffer& frame, int32_t a, int32_t b, int32_t y, uint32_t colour);

  // A quad's colour lit by its shade: nearer, larger squares come out lighter.
  static uint32_t shaded_colour(const FloorQuad& quad, int32_t shade);

  // Points 1..kFloorPoints and quads 1..kFloorQuads, numbered as the grid is built.
  const FloorPoint& point(int32_t number) const { return points_[number - 1]; }
  const FloorQuad& quad(int32_t number) const { return quads_[number - 1]; }
  uint32_t floor_cell(int32_t x, int32_t y) const { return buffer_[y * kFloorBufferWidth + x]; }
  double offset_x() const { return offset_x_; }
  double offset_z() const { return offset_z_; }
  int32_t motion_mode() const { return motion_mode_; }
  double mode_time() const { return mode_time_; }

  // Draws every cell through plot_block, as written, instead of the row fills
  // that give the same pixels faster (for the test that compares them).
  void set_plain_path(bool plain);

  // The floor's running state; the floor buffer only with `running`, since
  // the finale empties it as it begins.
  void save(StateWriter& out, bool running) const;
  void restore(StateReader& in, bool running);

  // Puts the camera somewhere on purpose (tests, benchmarks).
  void set_camera(double offset_x, double offset_z, int32_t motion_mode, double mode_time);

 private:
  std::array<FloorPoint, kFloorPoints> points_{};
  std::array<FloorQuad, kFloorQuads> quads_{};
  double offset_x_ = 0.0;
  double offset_z_ = 0.0;
  double speed_ = 0.0;
  int32_t motion_mode_ = 1;
  double mode_time_ = 0.0;
  bool plain_path_ = false;
  bool buffer_only_ = false;
  void project(double offset_x, double offset_z);
  // The camera the points were last projected from (the one before the
  // latest move), and whether they have been.
  double projected_x_ = 0.0;
  double projected_z_ = 0.0;
  bool projected_ = false;
  // Row-major, [y][x]: the rasteriser and the reflection both walk rows.
  std::array<uint32_t, kFloorBufferWidth * kFloorBufferHeight> buffer_{};
};

}  // namespace vesk
