#pragma once
// The logo with a progress bar that fills in random steps; when it is full the
// music starts and the picture darkens to black.

#include <cstdint>

#include "base/scene.h"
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

// The bar fills while the loop holds; once it is full the music starts and
// the fade-out begins.
class LoadingScreen final : public Scene {
 public:
  void enter(Show& show) override;
  void draw_pass(Show& show, Phase phase) override;
  // The bar steps in the hold's state step: a pass nobody sees draws nothing.
  void advance_pass(Show&, Phase) override {}
  // One random step of the bar when it is due; true once it is full.
  bool hold_done(Show& show, double now) override;
  void save(StateWriter& out, bool running) const override;
  void restore(StateReader& in, Show& show, bool running) override;

  int32_t progress() const { return progress_; }

 private:
  int32_t progress_ = 0;
  double last_step_time_ = 0.0;
};

}  // namespace vesk
