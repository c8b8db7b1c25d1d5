#include "effects/ball.h"

#include "shell/scene_loop.h"

namespace vesk {

void BallScene::prepare(Show&) {}

void BallScene::run(Show& show, int32_t duration) {
  run_timed_scene(show, duration, [&] { draw_frame(show); });
}

// Not drawn yet: the scene shows whatever the frame buffer holds.
void BallScene::draw_frame(Show&) {}

}  // namespace vesk
