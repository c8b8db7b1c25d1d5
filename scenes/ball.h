#pragma once
// Scene: a textured ball with light streaming out of it in rays.

#include <array>
#include <cstdint>

#include "base/scene.h"
#include "base/show.h"

namespace vesk {

class BallScene final : public Scene {
 public:
  // The half-resolution grid: cells (X, Y), X 1..319, Y 1..239.
  static constexpr int32_t kGridWidth = 320;
  static constexpr int32_t kGridHeight = 240;

  BallScene();

  // Builds palette ramps 1 and 2 once at start-up.
  void prepare(Show& show) override;
  void draw_pass(Show& show, Phase phase) override;
  void advance_pass(Show& show, Phase phase) override;
  void save(StateWriter& out, bool running) const override;
  void restore(StateReader& in, Show& show, bool running) override;
  // The draw step of one pass: clear, the phase counter from two further
  // clock readings, then the frame.
  void draw_frame(Show& show);

  // The frame for phase counter k, cleared first and drawn with the texture
  // offset left by the previous frame; then the offset for the next frame.
  void draw(Show& show, int32_t k);
  // The same, cell by cell through plot() after a full clear: the reference
  // that the fast path above must match pixel for pixel.
  void draw_plain(Show& show, int32_t k);

  // k = nearest((1000 t2 - nearest(t1)) / 15): one step about every 15 ms.
  static int32_t phase_counter(double t1, double t2);

  float offset_x() const { return fx_; }
  void set_offset(float fx, float fy) {
    fx_ = fx;
    fy_ = fy;
  }
  float offset_y() const { return fy_; }
  // The glow of cell (X, Y) as the last frame left it.
  int32_t glow(int32_t x, int32_t y) const { return glow_[y][x]; }

 private:
  class OffsetRounding;

  void next_offset(int32_t k);
  void row_lanes(const Show& show, int32_t y, const OffsetRounding& round_x,
                 const OffsetRounding& round_y, uint64_t* lanes);
  static void smooth_row(const uint64_t* lanes, uint32_t* cells);
  static void smooth_rows(const uint64_t* up, const uint64_t* down, uint32_t* up_cells,
                          uint32_t* down_cells);

  // Where each cell samples the ray: 0.95 of the way from the centre, rounded.
  // The column depends on X only and the row on Y only.
  std::array<int32_t, kGridWidth> ray_x_{};
  std::array<int32_t, kGridHeight> ray_y_{};
  // nearest(s x 0.85) for the sums of texel and sampled glow that occur: the
  // glow never exceeds 1445 (where 0.85 x (255 + g) = g).
  static constexpr int32_t kDecayEntries = 2048;
  std::array<int32_t, kDecayEntries> decay_{};
  // The colour lanes of a cell without the second texture, per glow 0..255,
  // built from the ramps at every frame.
  std::array<uint64_t, 256> glow_lanes_{};
  // Rebuilt in place, quarter by quarter from the centre outwards, every frame.
  std::array<std::array<int32_t, kGridWidth>, kGridHeight> glow_{};
  // Texture offset for the next frame, single precision; (0, 0) at the start.
  float fx_ = 0.0f;
  float fy_ = 0.0f;
};

}  // namespace vesk
