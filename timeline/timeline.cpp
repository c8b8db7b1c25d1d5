#include "timeline/timeline.h"

namespace vesk {

int32_t start_up(Show& show, Scenes& scenes) {
  if (show.display.open("Vesk", kScreenWidth, kScreenHeight) == 0) return kExitFailure;

  show.images.load_image(kLogoResource, 571, 107, 9);
  draw_loading_frame(show, 0);
  show.present();
  // Presenting after every load keeps the window answering meanwhile.
  load_remaining_images(show.images, [&] { show.present(); });

  show.random.seed_random(show.clock_milliseconds());
  if (!show.prepare_music()) return kExitFailure;

  scenes.ball.prepare(show);
  scenes.bump.prepare(show);
  scenes.rotozoom.prepare(show);
  scenes.rings.prepare(show);
  scenes.waves.prepare(show);
  scenes.tunnel.prepare(show);
  scenes.finale.prepare(show);

  show.quit_flag = 1;
  return kExitSuccess;
}

int32_t scene_number_named(std::string_view name) {
  for (size_t i = 0; i < kSceneNames.size(); ++i) {
    if (kSceneNames[i] == name) return static_cast<int32_t>(i);
  }
  return -1;
}

void run_timeline(Show& show, Scenes& scenes) {
  show.scene_number = 0;
  scenes.loading.run(show);
  // Each loop runs only while no loop before it has seen Escape.
  auto go_on = [&](int32_t scene) {
    if (show.quit_flag == 3) return false;
    show.scene_number = scene;
    return true;
  };
  if (go_on(1)) scenes.title.run(show, kSceneDuration);
  if (go_on(2)) scenes.bump.run(show, kSceneDuration);
  if (go_on(3)) scenes.rings.run(show, kSceneDuration);
  if (go_on(4)) scenes.ball.run(show, kSceneDuration);
  if (go_on(5)) scenes.waves.run(show, kSceneDuration);
  if (go_on(6)) scenes.tunnel.run(show, kSceneDuration);
  if (go_on(7)) scenes.rotozoom.run(show, kSceneDuration);
  if (go_on(8)) scenes.finale.run(show);
}

void shut_down(Show& show) {
  show.music.stop_and_free();
  show.display.close();
}

int32_t run_show(Show& show, Scenes& scenes) {
  const int32_t status = start_up(show, scenes);
  if (status != kExitSuccess) return status;
  run_timeline(show, scenes);
  shut_down(show);
  return kExitSuccess;
}

}  // namespace vesk
