#pragma once
// The finale's background: a sliding checkerboard floor seen in perspective,
// and its mirror image across the top of the screen.

#include <cstdint>

#include "shell/frame_buffer.h"
#include "shell/random.h"

namespace vesk {

class Floor {
 public:
  // Builds the grid of points, the quads and their colours; sets the speed.
  void prepare_floor();
  // Empties the floor buffer; once, when the finale starts.
  void reset_floor();
  // Fills every quad at the positions of the latest advance_floor().
  void draw_floor(FrameBuffer& frame);
  // Projects the points, changes the motion when it is due, moves the camera.
  void advance_floor(Random& random, double now);
  // A new random direction of motion (the viewer's Tab).
  void new_motion_mode(Random& random);
  // The floor buffer, upside down, over screen rows 0..179.
  void draw_reflection(FrameBuffer& frame);
};

}  // namespace vesk
