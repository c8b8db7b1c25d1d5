#pragma once
// Scene: a relief picture lit by three moving coloured lights.

#include <cstdint>

#include "shell/show.h"

namespace vesk {

class BumpScene {
 public:
  // Builds the scene's tables once at start-up.
  void prepare(Show& show);
  // Plays the scene for duration ms through the scene loop.
  void run(Show& show, int32_t duration);
  // One frame into the frame buffer.
  void draw_frame(Show& show);
};

}  // namespace vesk
