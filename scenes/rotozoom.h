#pragma once
// Scene: a texture turning and pulsing about the screen centre.

#include <array>
#include <cstdint>

#include "base/show.h"
#include "scenes/rotozoom_kernels.h"

namespace vesk {

class RotozoomScene {
 public:
  static constexpr int32_t kTableSize = 512;

  // Fills the sine and cosine tables and every pixel's angle and distance.
  void prepare(Show& show);
  // Plays the scene for duration ms through the scene loop.
  void run(Show& show, int32_t duration);
  // The draw step of one pass: the time counter from two further clock
  // readings, then the frame.
  void draw_frame(Show& show);

  // One frame for time counter k: the fastest path this processor has.
  void draw(Show& show, int32_t k);
  // The same, pixel by pixel through plot(): the reference for draw().
  void draw_plain(Show& show, int32_t k);

  // k = nearest((1000 t2 - nearest(t1)) / 10): one step about every 10 ms.
  static int32_t time_counter(double t1, double t2);

  double sine(int32_t i) const { return sine_[i]; }
  double cosine(int32_t i) const { return cosine_[i]; }
  double angle(int32_t x, int32_t y) const { return angle_[y * kScreenWidth + x]; }
  double distance(int32_t x, int32_t y) const { return distance_[y * kScreenWidth + x]; }

  // What the fast paths are handed for frame k.
  RotozoomFrame fast_frame(Show& show, int32_t k);

 private:
  std::array<double, kTableSize> sine_{};
  std::array<double, kTableSize> cosine_{};
  // The two tables interleaved, so that one load fetches both for an angle.
  alignas(16) std::array<double, 2 * kTableSize> turns_{};
  // Angle in table steps (one turn is 512) and distance from the centre / 5,
  // for every pixel, row-major.
  std::array<double, kScreenPixels> angle_{};
  std::array<double, kScreenPixels> distance_{};
};

}  // namespace vesk
