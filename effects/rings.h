#pragma once
// Scene: three tumbling centres of cosine rings, added and coloured.

#include <cstdint>

#include "shell/show.h"

namespace vesk {

class RingsScene {
 public:
  // Builds the scene's tables once at start-up.
  void prepare(Show& show);
  // Plays the scene for duration ms through the scene loop.
  void run(Show& show, int32_t duration);
  // One frame into the frame buffer.
  void draw_frame(Show& show);
};

}  // namespace vesk
