#include "effects/rotozoom.h"

#include "shell/scene_loop.h"

namespace vesk {

void RotozoomScene::prepare(Show&) {}

void RotozoomScene::run(Show& show, int32_t duration) {
  run_timed_scene(show, duration, [&] { draw_frame(show); });
}

// Not drawn yet: the scene shows whatever the frame buffer holds.
void RotozoomScene::draw_frame(Show&) {}

}  // namespace vesk
