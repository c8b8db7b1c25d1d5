#include "timeline/state_filling.h"

namespace vesk {

void ThreadFilling::begin(const Prepared& prepared) {
  if (filler_ == nullptr) {
    filler_ = std::make_unique<StateFiller>(states_, prepared, std::move(when_done_));
  }
}

bool ThreadFilling::progress() {
  if (filler_ == nullptr) return false;
  // The filler notes where a loop begins before it keeps the next state.
  const int64_t reached = states_.wait_for(-1);
  if (filler_->done()) return false;
  states_.wait_for(reached + 1);
  return !filler_->done();
}

}  // namespace vesk
