#include "effects/tunnel.h"

#include "shell/scene_loop.h"

namespace vesk {

void TunnelScene::prepare(Show&) {}

void TunnelScene::run(Show& show, int32_t duration) {
  run_timed_scene(show, duration, [&] { draw_frame(show); });
}

// Not drawn yet: the scene shows whatever the frame buffer holds.
void TunnelScene::draw_frame(Show&) {}

}  // namespace vesk
