#include "scenes/loading_screen.h"

#include <algorithm>

#include "base/scene_loop.h"

namespace vesk {

void draw_logo(Show& show, int32_t x, int32_t y) {
  const Images& images = show.images;
  for (int32_t i = 0; i < images.height[9]; ++i) {
    for (int32_t j = 0; j < images.width[9]; ++j) {
      show.frame.plot(x + j, y + i, images.logo(j, i));
    }
  }
}

int32_t bar_width(int32_t progress) {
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

void LoadingScreen::run(Show& show) {
  enum { filling = 1, fade_out = 2, final = 3 };
  show.fade_level = 0;
  double last_step_time = show.clock_milliseconds();
  show.phase_start_time = show.clock_milliseconds();
  int32_t state = filling;
  progress_ = 0;
  while (state != final) {
    show.frame_time = show.clock_seconds();
    const double t = show.now();
    show.frame.clear();
    draw_loading_frame(show, progress_);
    switch (state) {
      case filling:
        if (progress_ < 100 && t >= last_step_time + kStepInterval) {
          last_step_time = t;
          progress_ += show.random.random_integer(10, 30);
        }
        if (progress_ >= 100) {
          show.phase_start_time = t;
          show.fade_level = 0;
          show.music.start();
          state = fade_out;
        }
        break;
      case fade_out:
        show.fade_level += kLoadingFadeStep;
        show.frame.darkening_fade_pass(show.fade_level);
        if (t >= show.phase_start_time + kLoadingFadeTime) state = final;
        break;
    }
    if (end_pass(show)) state = final;
  }
}

}  // namespace vesk
