#pragma once
// Scene: a texture turning and pulsing about the screen centre.

#include <array>
#include <cstdint>
#include <vector>

#include "base/scene.h"
#include "base/show.h"
#include "scenes/rotozoom_kernels.h"

namespace vesk {

class RotozoomScene final : public Scene {
 public:
  static constexpr int32_t kTableSize = 512;

  // Fills the sine and cosine tables and every pixel's angle and distance.
  void prepare(Show& show) override;
  void draw_pass(Show& show, Phase phase) override;
  void advance_pass(Show& show, Phase phase) override;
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

  // Whether nearest(angle + k) is nearest(angle) + k for every k the fast
  // paths take: so when the angle lies clear of a half step, since the sum
  // rounds by less than the clearance.
  static bool steps_with_k(double angle);
  // The drawable pixels the fast paths take from their angles instead.
  int32_t exact_pixel_count() const { return static_cast<int32_t>(exact_.size()); }

 private:
  std::array<double, kTableSize> sine_{};
  std::array<double, kTableSize> cosine_{};
  // The two tables interleaved, so that one load fetches both for an angle.
  alignas(16) std::array<double, 2 * kTableSize> turns_{};
  // Angle in table steps (one turn is 512) and distance from the centre / 5,
  // for every pixel, row-major.
  std::array<double, kScreenPixels> angle_{};
  std::array<double, kScreenPixels> distance_{};
  // nearest(angle) AND 511 for every pixel, and the drawable pixels whose
  // angle is too near a half step for it (see steps_with_k).
  std::array<uint16_t, kScreenPixels> turn_{};
  std::vector<int32_t> exact_;
};

}  // namespace vesk
