/*
 * Computes each due time from an origin and a frame count, never from the previous due time.
 */
#include "base/pacer.h"

namespace vesk {

Pacer::Clock::time_point Pacer::due(Clock::time_point now) {
  if (fps_ <= 0) return now;
  if (frames_ < 0) {
    origin_ = now;
    frames_ = 0;
    return now;
  }
  ++frames_;
  using std::chrono::duration_cast;
  const auto at = [&](int64_t n) {
    return origin_ + duration_cast<Clock::duration>(std::chrono::duration<double>(
                         static_cast<double>(n) / fps_));
  };
  const Clock::time_point due = at(frames_);
  // At 50 fps the slack is 80 ms: a present 90 ms late becomes frame 0 of a new schedule.
  if (now > due + (at(4) - origin_)) {
    origin_ = now;
    frames_ = 0;
    return now;
  }
  return due;
}

}  // namespace vesk
