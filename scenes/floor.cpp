#include "scenes/floor.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/numeric.h"

namespace vesk {

namespace {

// The two checker colours.
constexpr int32_t kFirstColour[3] = {255, 0, 128};
constexpr int32_t kSecondColour[3] = {155, 0, 115};

constexpr double kFloorSpeed = 0.08;        // camera travel per frame along a moving axis
constexpr double kModeInterval = 8000.0;    // ms between automatic changes of direction
constexpr double kEyeHeight = 4.0;          // the plane lies this far below the eye
constexpr double kDepthScale = 10.0;
constexpr double kFocal = 21.0;
constexpr double kCentreX = 160.0;
constexpr double kCentreY = 120.0;

// Last row of the half-resolution screen that the rasteriser draws.
constexpr int32_t kLastFloorRow = 239;
constexpr int32_t kReflectionRows = 90;

// Sense of travel of offset Z and offset X for modes 1..8.
struct Motion {
  int32_t z;
  int32_t x;
};
constexpr Motion kMotions[9] = {
    {0, 0},  {1, 0}, {-1, 0}, {0, -1}, {0, 1}, {1, -1}, {-1, -1}, {1, 1}, {-1, 1}};

// Both screen pixels of a cell in one 8-byte store: a cell starts at an even
// column, so the pair is 8-byte aligned within the frame.
void store_pair(uint32_t* out, uint32_t colour) {
  const uint64_t pair = (static_cast<uint64_t>(colour) << 32) | colour;
  std::memcpy(out, &pair, sizeof pair);
}

uint32_t pack(int32_t red, int32_t green, int32_t blue) {
  return (static_cast<uint32_t>(red) << 16) | (static_cast<uint32_t>(green) << 8) |
         static_cast<uint32_t>(blue);
}

}  // namespace

void Floor::prepare_floor() {
  speed_ = kFloorSpeed;

  double x = -26.0;
  double z = -6.0;
  for (FloorPoint& p : points_) {
    p.x = x;
    p.y = kEyeHeight;
    p.z = z;
    x += 1.0;
    if (x > 26.0) {
      x = -26.0;
      z += 1.0;
    }
  }

  int32_t k = 1;
  bool first_colour = true;
  for (FloorQuad& q : quads_) {
    q.a = k;
    q.b = k + 1;
    q.c = k + kFloorColumns;
    q.d = k + kFloorColumns + 1;
    const int32_t* colour = first_colour ? kFirstColour : kSecondColour;
    q.red = colour[0];
    q.green = colour[1];
    q.blue = colour[2];
    first_colour = !first_colour;
    ++k;
    // The last point of a row starts no quad; the next row starts with the
    // other colour, which makes the checkerboard.
    if (k % kFloorColumns == 0) {
      ++k;
      first_colour = !first_colour;
    }
  }
}

void Floor::reset_floor() { buffer_.fill(0); }

uint32_t Floor::shaded_colour(const FloorQuad& quad, int32_t shade) {
  int32_t channel[3] = {quad.red - shade, quad.green - shade, quad.blue - shade};
  for (int32_t& c : channel) {
    if (c > 255) c = 255;
    if (c < 5) c = 5;
  }
  return pack(channel[0], channel[1], channel[2]);
}

void Floor::draw_floor_buffer(FrameBuffer& frame) {
  buffer_only_ = true;
  draw_floor(frame);
  buffer_only_ = false;
}

void Floor::draw_floor(FrameBuffer& frame) {
  // Each point is shared by up to four quads: round it once.
  std::array<FloorCorner, kFloorPoints> corners;
  for (int32_t i = 0; i < kFloorPoints; ++i) {
    corners[i] = {nearest(points_[i].sx), nearest(points_[i].sy)};
  }
  for (const FloorQuad& q : quads_) {
    const FloorCorner a = corners[q.a - 1];
    const FloorCorner b = corners[q.b - 1];
    const FloorCorner c = corners[q.c - 1];
    const FloorCorner d = corners[q.d - 1];
    // Twice the signed area of A, B, C over 6, truncated toward zero.
    const int32_t shade = ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 6;
    const uint32_t colour = shaded_colour(q, shade);
    fill_triangle(frame, a, b, c, colour);
    fill_triangle(frame, b, c, d, colour);
  }
}

void Floor::project(double offset_x, double offset_z) {
  for (FloorPoint& p : points_) {
    const double d = (offset_z + p.z) / kDepthScale + 1.0;
    p.sx = (offset_x + p.x) / d * kFocal + kCentreX;
    p.sy = p.y / d * kFocal + kCentreY;
  }
  projected_x_ = offset_x;
  projected_z_ = offset_z;
  projected_ = true;
}

void Floor::advance_floor(Random& random, double now) {
  project(offset_x_, offset_z_);

  if (now >= mode_time_ + kModeInterval) {
    mode_time_ = now;
    new_motion_mode(random);
  }

  const Motion m = kMotions[motion_mode_];
  if (m.z > 0) offset_z_ += speed_;
  if (m.z < 0) offset_z_ -= speed_;
  if (m.x > 0) offset_x_ += speed_;
  if (m.x < 0) offset_x_ -= speed_;

  // The checkerboard repeats every 2 units, so the camera jumps back by one
  // period and the floor seems to slide on for ever.
  const double limit = 2.0 - speed_;
  if (offset_z_ > limit) offset_z_ = 0.0;
  if (offset_z_ < 0.0) offset_z_ = limit;
  if (offset_x_ > limit) offset_x_ = 0.0;
  if (offset_x_ < 0.0) offset_x_ = limit;
}

void Floor::new_motion_mode(Random& random) { motion_mode_ = random.random_integer(1, 8); }

void Floor::draw_reflection(FrameBuffer& frame) {
  for (int32_t i = 0; i < kReflectionRows; ++i) {
    const uint32_t* row = &buffer_[(kFloorBufferHeight - 1 - i) * kFloorBufferWidth];
    if (plain_path_) {
      for (int32_t x = 0; x < kFloorBufferWidth; ++x) frame.plot_block(x, i, row[x]);
      continue;
    }
    // What plot_block keeps of each cell: screen column 0 and 639 and row 0
    // are the border, so cell 0 gives only column 1 and cell 319 only 638.
    for (int32_t screen_y = 2 * i; screen_y <= 2 * i + 1; ++screen_y) {
      if (screen_y < 1) continue;
      uint32_t* out = frame.data() + screen_y * kScreenWidth;
      out[1] = row[0];
      for (int32_t x = 1; x < kFloorBufferWidth - 1; ++x) store_pair(out + 2 * x, row[x]);
      out[kScreenWidth - 2] = row[kFloorBufferWidth - 1];
    }
  }
}

void Floor::fill_triangle(FrameBuffer& frame, FloorCorner p1, FloorCorner p2, FloorCorner p3,
                          uint32_t colour) {
  if (p2.y < p1.y) std::swap(p1, p2);
  if (p3.y < p1.y) std::swap(p1, p3);
  if (p3.y < p2.y) std::swap(p2, p3);
  // All three corners on one row: both halves are empty.
  if (p1.y == p3.y) return;
  if (!plain_path_) {
    // Every span lies between the corners' columns (the edges' rounding
    // errors are far below half a cell), so a triangle wholly off the
    // half-resolution screen would draw nothing: skip its rows.
    const int32_t left = std::min({p1.x, p2.x, p3.x});
    const int32_t right = std::max({p1.x, p2.x, p3.x});
    if (p1.y > kLastFloorRow || p3.y < 0) return;
    if (right < 1 || left > kFloorBufferWidth - 2) return;
  }

  // Where the long edge (corner 1 to corner 3) crosses the row of corner 2.
  const double t = static_cast<double>(p2.y - p1.y) / static_cast<double>(p3.y - p1.y);
  const int32_t xm = nearest(p1.x + (p3.x - p1.x) * t);

  // Lower half, from the bottom corner up to corner 2's row.
  int32_t h = p3.y - p2.y;
  if (h != 0) {
    double long_x = p3.x;
    double short_x = p3.x;
    const double long_step = static_cast<double>(xm - p3.x) / h;
    const double short_step = static_cast<double>(p2.x - p3.x) / h;
    for (int32_t y = p3.y; y >= p2.y; --y) {
      if (y >= 0 && y <= kLastFloorRow) {
        fill_span(frame, nearest(long_x), nearest(short_x), y, colour);
      }
      long_x += long_step;
      short_x += short_step;
    }
  }

  // Upper half, from the top corner down to corner 2's row (drawn again).
  h = p2.y - p1.y;
  if (h != 0) {
    double long_x = p1.x;
    double short_x = p1.x;
    const double long_step = static_cast<double>(xm - p1.x) / h;
    const double short_step = static_cast<double>(p2.x - p1.x) / h;
    for (int32_t y = p1.y; y <= p2.y; ++y) {
      if (y >= 0 && y <= kLastFloorRow) {
        fill_span(frame, nearest(long_x), nearest(short_x), y, colour);
      }
      long_x += long_step;
      short_x += short_step;
    }
  }
}

void Floor::fill_span(FrameBuffer& frame, int32_t a, int32_t b, int32_t y, uint32_t colour) {
  // Columns 0 and 319 are never drawn, so the reflection keeps black edges.
  const int32_t left = std::max(a, 1);
  const int32_t right = std::min(b, kFloorBufferWidth - 2);
  if (left > right) return;
  uint32_t* cells = &buffer_[y * kFloorBufferWidth];
  if (buffer_only_) {
    std::fill(cells + left, cells + right + 1, colour);
    return;
  }
  if (plain_path_) {
    for (int32_t x = left; x <= right; ++x) {
      frame.plot_block(x, y, colour);
      cells[x] = colour;
    }
    return;
  }
  std::fill(cells + left, cells + right + 1, colour);
  // Columns 2..637 are always inside the drawable area; of the rows, plot
  // would drop 0 (from y = 0) and 479 (from y = 239).
  for (int32_t screen_y = 2 * y; screen_y <= 2 * y + 1; ++screen_y) {
    if (screen_y < 1 || screen_y > kScreenHeight - 2) continue;
    uint32_t* out = frame.data() + screen_y * kScreenWidth;
    for (int32_t x = left; x <= right; ++x) store_pair(out + 2 * x, colour);
  }
}

void Floor::set_plain_path(bool plain) { plain_path_ = plain; }

void Floor::set_camera(double offset_x, double offset_z, int32_t motion_mode, double mode_time) {
  offset_x_ = offset_x;
  offset_z_ = offset_z;
  motion_mode_ = motion_mode;
  mode_time_ = mode_time;
}

void Floor::save(StateWriter& out, bool running) const {
  out.put(offset_x_);
  out.put(offset_z_);
  out.put(motion_mode_);
  out.put(mode_time_);
  out.put(projected_);
  out.put(projected_x_);
  out.put(projected_z_);
  if (running) out.put_runs(buffer_.data(), buffer_.size());
}

void Floor::restore(StateReader& in, bool running) {
  in.get(offset_x_);
  in.get(offset_z_);
  in.get(motion_mode_);
  in.get(mode_time_);
  bool projected = false;
  double x = 0.0;
  double z = 0.0;
  in.get(projected);
  in.get(x);
  in.get(z);
  if (projected) {
    project(x, z);
  } else {
    for (FloorPoint& p : points_) p.sx = p.sy = 0.0;
    projected_ = false;
  }
  if (running) {
    in.get_runs(buffer_.data(), buffer_.size());
  } else {
    buffer_.fill(0);
  }
}

}  // namespace vesk
