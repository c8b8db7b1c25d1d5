#pragma once
// The real clock: seconds since the show started, from the monotonic clock,
// less the time it spent paused. The paused time is kept in the source's own
// whole ticks, so a pass after a pause reads exactly what it would have read
// had there been no pause.

#include <chrono>

#include "base/clock.h"

namespace vesk {

// `Source` is a std::chrono clock; tests give one they can move by hand.
template <class Source>
class PausableClock final : public Clock {
 public:
  double seconds() override {
    const typename Source::time_point now = paused_ ? paused_at_ : Source::now();
    return std::chrono::duration<double>((now - origin_) - paused_for_).count();
  }

  // Stops the clock where it stands; a second pause changes nothing.
  void pause() {
    if (paused_) return;
    paused_at_ = Source::now();
    paused_ = true;
  }
  // Goes on from the reading it stopped at.
  void resume() {
    if (!paused_) return;
    paused_for_ += Source::now() - paused_at_;
    paused_ = false;
  }
  bool paused() const { return paused_; }

 private:
  typename Source::time_point origin_ = Source::now();
  typename Source::duration paused_for_{0};
  typename Source::time_point paused_at_{};
  bool paused_ = false;
};

using SteadyClock = PausableClock<std::chrono::steady_clock>;

}  // namespace vesk
