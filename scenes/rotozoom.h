#pragma once
// Scene: a texture turning and pulsing about the screen centre.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/scene.h"
#include "base/show.h"
#include "scenes/rotozoom_kernels.h"

namespace vesk {

class RotozoomScene final : public Scene {
 public:
  static constexpr int32_t kTableSize = 512;

  // Fills the sine and cosine tables and every pixel's distance and table
  // step, unless they are borrowed.
  void prepare(Show& show) override;
  // The tables of a rotozoom that has prepared them, read from now on.
  void borrow_tables(const Scene& prepared) override;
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

  double sine(int32_t i) const { return tables_->sine[i]; }
  double cosine(int32_t i) const { return tables_->cosine[i]; }
  // Pixel (x, y)'s angle about the centre in table steps (one turn is 512),
  // and its distance from the centre / 5.
  static double angle(int32_t x, int32_t y);
  double distance(int32_t x, int32_t y) const {
    return distance_row(tables_->distance.data(), y)[x];
  }

  // What the fast paths are handed for frame k.
  RotozoomFrame fast_frame(Show& show, int32_t k);

  // Whether nearest(angle + k) is nearest(angle) + k for every k the fast
  // paths take: so when the angle lies clear of a half step, since the sum
  // rounds by less than the clearance.
  static bool steps_with_k(double angle);
  // The drawable pixels the fast paths take from their angles instead.
  int32_t exact_pixel_count() const { return static_cast<int32_t>(tables_->exact.size()); }

 private:
  // What prepare builds; never changed afterwards, so other shows may read it.
  struct Tables {
    std::array<double, kTableSize> sine{};
    std::array<double, kTableSize> cosine{};
    // The two tables interleaved, so that one load fetches both for an angle.
    alignas(16) std::array<double, 2 * kTableSize> turns{};
    // Distance from the centre / 5, for every pixel of rows 0..240.
    std::array<double, kDistanceRows * kScreenWidth> distance{};
    // nearest(angle) AND 511 for every pixel, and the drawable pixels whose
    // angle is too near a half step for it (see steps_with_k), with their
    // angles.
    std::array<uint16_t, kScreenPixels> turn{};
    std::vector<int32_t> exact;
    std::vector<double> exact_angle;
  };

  std::unique_ptr<Tables> own_;
  const Tables* tables_ = nullptr;
};

}  // namespace vesk
