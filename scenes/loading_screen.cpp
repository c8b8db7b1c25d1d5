/*
 * Keeps one progress value and paints the screen from it. Entering zeroes the value and starts the
 * timer, hold_done raises it while the loop holds, and each draw pass repaints a cleared frame.
 * Drawing changes no state, so the progress and the last step time are all that is saved.
 */
#include "scenes/loading_screen.h"

#include <algorithm>


namespace vesk {

void draw_logo(Show& show, int32_t x, int32_t y) {
  const Images& images = show.images;
  // The size read once: the frame's writes could otherwise change it, as far
  // as the compiler knows.
  const int32_t width = images.width[9];
  const int32_t height = images.height[9];
  for (int32_t i = 0; i < height; ++i) {
    for (int32_t j = 0; j < width; ++j) {
      show.frame.plot(x + j, y + i, images.logo(j, i));
    }
  }
}

int32_t bar_width(int32_t progress) {
  // The last step can overshoot, as from 95 to 115, and the clamp then keeps the bar at 576
  // pixels; 37 gives 213.12, drawn as 213.
  return nearest(kBarLength * std::clamp(progress, 0, 100) / 100.0);
}

void draw_loading_frame(Show& show, int32_t progress) {
  draw_logo(show, 320 - show.images.width[9] / 2, 240 - show.images.height[9] / 2);
  FrameBuffer& frame = show.frame;
  const int32_t left = 320 - (kBarLength / 2 + 2);
  const int32_t top = 480 - 4 * kBarHeight;
  frame.fill_rectangle(left, top, kBarLength + 4, kBarHeight + 4, 128, 128, 128);
  frame.fill_rectangle(left + 1, top + 1, kBarLength + 2, kBarHeight + 2, 0, 0, 0);
  frame.fill_rectangle(left + 2, top + 2, bar_width(progress), kBarHeight, 0, 192, 192);
}

void LoadingScreen::enter(Show& show) {
  progress_ = 0;
  last_step_time_ = show.clock_milliseconds();
}

void LoadingScreen::draw_pass(Show& show, Phase) {
  show.frame.clear();
  draw_loading_frame(show, progress_);
}

bool LoadingScreen::hold_done(Show& show, double now) {
  if (progress_ < 100 && now >= last_step_time_ + kStepInterval) {
    // Timed from now, not from the due time, so a late pass delays the later steps instead of
    // making several fall due at once.
    last_step_time_ = now;
    progress_ += show.random.random_integer(10, 30);
  }
  return progress_ >= 100;
}

void LoadingScreen::save(StateWriter& out, bool) const {
  out.put(progress_);
  out.put(last_step_time_);
}

void LoadingScreen::restore(StateReader& in, Show&, bool) {
  in.get(progress_);
  in.get(last_step_time_);
}

}  // namespace vesk
