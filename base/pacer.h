#pragma once
// Keeps presents to a fixed rate on an absolute schedule: the n-th present
// after the start is due at start + n / fps, so small delays never add up.

#include <chrono>
#include <cstdint>

namespace vesk {

class Pacer {
 public:
  using Clock = std::chrono::steady_clock;

  // fps <= 0: no pacing at all.
  explicit Pacer(int32_t fps) : fps_(fps) {}

  // When the present made at `now` should be shown. A show that has fallen
  // more than a few periods behind (a stall, a slow machine) starts a new
  // schedule instead of rushing to catch up.
  Clock::time_point due(Clock::time_point now);

  void restart() { frames_ = -1; }

 private:
  int32_t fps_;
  Clock::time_point origin_{};
  int64_t frames_ = -1;
};

}  // namespace vesk
