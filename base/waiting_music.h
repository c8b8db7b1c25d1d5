#pragma once
// Music whose start may have to wait: a start at a point the music cannot
// play from yet (the page renders the song ahead in its idle time) waits
// while the picture goes on, and begins once the music can play from where
// the clock has got to meanwhile: the very samples a run that had been
// playing all along plays there.

#include <cstdint>
#include <functional>
#include <utility>

#include "base/clock.h"
#include "base/music.h"

namespace vesk {

class WaitingMusic final : public Music {
 public:
  // `ready(seconds)` says whether `music` can start at `seconds` at once;
  // `clock` is the one the picture goes on by.
  WaitingMusic(Music& music, Clock& clock, std::function<bool(double)> ready)
      : music_(music), clock_(clock), ready_(std::move(ready)) {}

  MusicFailure prepare() override { return music_.prepare(); }
  void start_from(double seconds) override {
    if (ready_(seconds)) {
      waiting_ = false;
      music_.start_from(seconds);
      return;
    }
    // Silence rather than the music of the place before.
    music_.stop();
    waiting_ = true;
    from_ = seconds;
    since_ = clock_.seconds();
  }
  void stop() override {
    waiting_ = false;
    music_.stop();
  }
  void set_volume(int32_t volume) override { music_.set_volume(volume); }
  void stop_and_free() override {
    waiting_ = false;
    music_.stop_and_free();
  }

  // A start that waits begins here once it can: asked now and then.
  void catch_up() {
    if (!waiting_) return;
    const double seconds = wanted();
    if (!ready_(seconds)) return;
    waiting_ = false;
    music_.start_from(seconds);
  }
  bool waiting() const { return waiting_; }
  // Where a waiting start would have the music now.
  double wanted() const { return from_ + (clock_.seconds() - since_); }

 private:
  Music& music_;
  Clock& clock_;
  std::function<bool(double)> ready_;
  bool waiting_ = false;
  double from_ = 0.0;   // where the start asked for the music to be
  double since_ = 0.0;  // the clock's reading then
};

}  // namespace vesk
