#pragma once
// Scene: a textured ball with light streaming out of it in rays.

#include <cstdint>

#include "shell/show.h"

namespace vesk {

class BallScene {
 public:
  // Builds the scene's tables once at start-up.
  void prepare(Show& show);
  // Plays the scene for duration ms through the scene loop.
  void run(Show& show, int32_t duration);
  // One frame into the frame buffer.
  void draw_frame(Show& show);
};

}  // namespace vesk
