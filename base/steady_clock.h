#pragma once
// The real clock: seconds since the show started, from the monotonic clock.

#include <chrono>

#include "base/clock.h"

namespace vesk {

class SteadyClock final : public Clock {
 public:
  double seconds() override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - origin_).count();
  }

 private:
  std::chrono::steady_clock::time_point origin_ = std::chrono::steady_clock::now();
};

}  // namespace vesk
