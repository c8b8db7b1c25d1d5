#include "effects/rings.h"

#include "shell/scene_loop.h"

namespace vesk {

void RingsScene::prepare(Show&) {}

void RingsScene::run(Show& show, int32_t duration) {
  run_timed_scene(show, duration, [&] { draw_frame(show); });
}

// Not drawn yet: the scene shows whatever the frame buffer holds.
void RingsScene::draw_frame(Show&) {}

}  // namespace vesk
