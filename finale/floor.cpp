#include "finale/floor.h"

namespace vesk {

// Not drawn yet: the finale shows black behind its bars.
void Floor::prepare_floor() {}
void Floor::reset_floor() {}
void Floor::draw_floor(FrameBuffer&) {}
void Floor::advance_floor(Random&, double) {}
void Floor::new_motion_mode(Random&) {}
void Floor::draw_reflection(FrameBuffer&) {}

}  // namespace vesk
