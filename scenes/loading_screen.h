#pragma once
// The logo with a progress bar that fills in random steps; when it is full the
// music starts and the picture darkens to black.

#include <cstdint>

#include "base/show.h"

namespace vesk {

inline constexpr int32_t kBarLength = 576;
inline constexpr int32_t kBarHeight = 12;
inline constexpr int32_t kStepInterval = 1200;    // ms between two steps of the bar
inline constexpr int32_t kLoadingFadeTime = 4000;  // ms of the fade-out
inline constexpr int32_t kLoadingFadeStep = 3;

// Plots every pixel of the logo (slot 9), black ones included, at (x, y).
void draw_logo(Show& show, int32_t x, int32_t y);
// The logo in the middle, the bar's grey frame and black well, and the bar for
// the progress limited to 0..100. The frame buffer is not cleared here.
void draw_loading_frame(Show& show, int32_t progress);
// The bar's length in pixels for a progress value.
int32_t bar_width(int32_t progress);

class LoadingScreen {
 public:
  void run(Show& show);

  int32_t progress() const { return progress_; }

 private:
  int32_t progress_ = 0;
};

}  // namespace vesk
