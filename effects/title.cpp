#include "effects/title.h"

#include "shell/scene_loop.h"

namespace vesk {

void TitleScene::prepare(Show&) {}

void TitleScene::run(Show& show, int32_t duration) {
  run_first_scene(show, duration, [&] { draw_frame(show); });
}

// Not drawn yet: the scene shows whatever the frame buffer holds.
void TitleScene::draw_frame(Show&) {}

}  // namespace vesk
