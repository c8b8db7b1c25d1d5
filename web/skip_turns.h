#pragma once
// While a start point runs the show unseen, nothing is presented for a long
// while: this clock, read by every pass, gives the browser a turn now and
// then meanwhile, so the page stays alive. Once live, it only reads.

#include <chrono>

#include "base/clock.h"
#include "base/start_point.h"

namespace vesk {

class SkipTurnsClock final : public Clock {
 public:
  explicit SkipTurnsClock(StartPoint& start) : start_(start) {}
  double seconds() override;

 private:
  StartPoint& start_;
  std::chrono::steady_clock::time_point last_turn_ = std::chrono::steady_clock::now();
};

}  // namespace vesk
