#pragma once
// Scene: title picture rolls down the screen a row per frame, streaking its lowest row.

#include <array>
#include <cstdint>

#include "base/scene.h"
#include "base/show.h"

namespace vesk {

class TitleScene final : public Scene {
 public:
  // Nothing to build: the scene reads the title picture as it draws.
  void prepare(Show& show) override;
  void enter(Show& show) override;
  void draw_pass(Show& show, Phase phase) override;
  // For a picture nobody will build on: the reveal goes on, the frame is left.
  void advance_pass(Show& show, Phase phase) override;
  // The picture builds up over what the frame held.
  bool repaints_every_pixel(Phase) const override { return false; }
  void save(StateWriter& out, bool running) const override;
  void restore(StateReader& in, Show& show, bool running) override;
  // One frame into the frame buffer; the frame buffer is never cleared. The
  // frame is taken to hold what the last draw_frame() left in it, unless the
  // scene was entered, restored or advanced without drawing since, or a fade
  // pass (draw_pass) changed it.
  void draw_frame(Show& show);
  // The same frame, written plainly pixel by pixel: the reference that
  // draw_frame must match.
  void draw_frame_plain(Show& show);

  // Picture rows shown so far: grows by one per frame up to the picture's height.
  int32_t reveal_line() const { return reveal_line_; }

 private:
  // How far the reveal goes: the picture's own height, never more rows than
  // the screen has.
  static int32_t picture_height(const Show& show);
  void advance_reveal_line(const Show& show);

  // The streaks repeat the copy of the latest revealed row's values; that
  // copy is the picture row itself (the picture is loaded before the first
  // value is copied, and a 0 leaves the copy's own 0), so the frames read the
  // picture's rows instead of keeping one.
  int32_t reveal_line_ = 0;
  // The reveal line of the last draw whose picture the frame still holds; 0
  // when it may hold anything.
  int32_t frame_line_ = 0;
  // One picture row's colours, looked up in the palette.
  std::array<int32_t, kScreenWidth> row_values_{};
  void look_up_row(const Images& images, int32_t row);
};

}  // namespace vesk
