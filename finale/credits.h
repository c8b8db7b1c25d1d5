#pragma once
// The finale: the credits and greetings drop in line by line over the floor,
// round and round, until Escape fades picture and music out.

#include <cstdint>

#include "finale/floor.h"
#include "shell/show.h"

namespace vesk {

inline constexpr double kMusicFadeStep = 1.65;  // volume taken off per fade-out pass

class Finale {
 public:
  // Fills the credits list, sets the text machine going and prepares the floor.
  void prepare(Show& show);
  // Plays the finale until Escape and its fade-out; closes the display at the end.
  void run(Show& show);

  Floor& floor() { return floor_; }

 private:
  // One step of the text machine, in a pass where the finale is showing.
  void text_step(Show& show, double now);

  Floor floor_;
};

}  // namespace vesk
