#pragma once
// One loop of the show on its own, through the pass engine: its row of the
// timeline played by one scene, every pass presented.

#include "base/scene.h"
#include "base/show.h"
#include "timeline/engine.h"

namespace vesk::testing {

inline void run_loop(Show& show, Scene& scene, const TimelineRow& row) {
  Scene* const scenes[] = {&scene};
  const TimelineRow rows[] = {row};
  Engine engine(show, rows, scenes, Engine::Scope::loops_only);
  while (engine.step()) show.present();
}

}  // namespace vesk::testing
