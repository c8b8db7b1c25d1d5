#pragma once
// What a player test hears and times by: a clock the test moves by hand (a
// live clock held still, as in a pause) and music that only notes what it is
// told.

#include <cstdint>

#include "base/clock.h"
#include "base/music.h"

namespace vesk {

class HeldClock final : public Clock {
 public:
  double seconds() override { return seconds_; }
  double seconds_ = 0.0;
};

class ListeningMusic final : public Music {
 public:
  MusicFailure prepare() override { return MusicFailure::none; }
  void start_from(double seconds) override { playing_ = true, from_ = seconds, ++starts_; }
  void stop() override { playing_ = false; }
  void set_volume(int32_t volume) override { volume_ = volume; }
  void stop_and_free() override { playing_ = false; }
  bool playing_ = false;
  double from_ = -1.0;
  int32_t starts_ = 0;
  int32_t volume_ = 100;
};

}  // namespace vesk
