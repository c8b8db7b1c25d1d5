#include "effects/waves.h"

#include "shell/scene_loop.h"

namespace vesk {

void WavesScene::prepare(Show&) {}

void WavesScene::run(Show& show, int32_t duration) {
  run_timed_scene(show, duration, [&] { draw_frame(show); });
}

// Not drawn yet: the scene shows whatever the frame buffer holds.
void WavesScene::draw_frame(Show&) {}

}  // namespace vesk
