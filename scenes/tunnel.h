#pragma once
// Scene: a textured tunnel seen down its axis.

#include <array>
#include <cstdint>
#include <memory>

#include "base/scene.h"
#include "base/show.h"

namespace vesk {

class TunnelScene final : public Scene {
 public:
  // One slot per ray of the 321 x 241 grid; the last 560 rays wrap round and
  // overwrite the first slots.
  static constexpr int32_t kSlots = 76801;
  static constexpr int32_t kGridColumns = 321;
  static constexpr int32_t kGridRows = 241;

  TunnelScene();

  // Casts every ray once at start-up and keeps where it meets the wall,
  // unless the table is borrowed.
  void prepare(Show& show) override;
  void borrow_tables(const Scene& prepared) override;
  void draw_pass(Show& show, Phase phase) override;
  void advance_pass(Show& show, Phase phase) override;
  // The draw step of one pass: both texture offsets from the frame time.
  void draw_frame(Show& show);

  // One frame with angle offset a and depth offset d (0..255).
  void draw(Show& show, int32_t a, int32_t d);
  // The same, pixel by pixel through plot(): the reference for draw().
  void draw_plain(Show& show, int32_t a, int32_t d);

  // The ray cast of prepare(), and the same step by step with the tunnel's
  // axis worked out afresh at every point: the reference for the fast one.
  void cast_rays();
  void cast_rays_plain();

  // The tunnel's axis at depth z: c(z) = floor(-16 sin(3.141593 z / 256 deg)).
  static int32_t axis_centre(double z);
  // The same, with the sine only near the depths where the value changes.
  int32_t axis_centre_fast(double z) const;

  // The angle code U and the depth code V that a slot holds.
  int32_t angle_code(int32_t slot) const { return (*table_)[slot] & 255; }
  int32_t depth_code(int32_t slot) const { return (*table_)[slot] >> 8; }

 private:
  template <class Centre>
  void cast_rays_with(Centre&& centre);

  // Depth code in the high byte, angle code in the low byte: adding both
  // offsets byte by byte gives the texture index directly. Cast by prepare
  // and never changed afterwards, so another show may read it.
  using Table = std::array<uint16_t, kSlots>;
  std::unique_ptr<Table> own_table_;
  const Table* table_ = nullptr;
  // The depths at which the axis moves to -2, -3 and -4, bracketed closely.
  std::array<double, 3> step_low_{};
  std::array<double, 3> step_high_{};
};

}  // namespace vesk
