/*
 * Looks up a scene's number by its exact name, and runs a whole show on a fresh engine.
 */
#include "timeline/timeline.h"

namespace vesk {

int32_t scene_number_named(std::string_view name) {
  for (int32_t i = 0; i < kSceneCount; ++i) {
    if (scene_name(i) == name) return i;
  }
  return -1;
}

int32_t run_show(Show& show, Scenes& scenes) {
  ShowEngine engine(show, scenes);
  return run_to_end(engine, show);
}

}  // namespace vesk
