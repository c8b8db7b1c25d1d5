#include "timeline/state_filling.h"

namespace vesk {

bool ThreadFilling::reach(int64_t pass, const TimeBudget&) {
  return states_.wait_for(pass) >= pass || filler_.done();
}

bool ThreadFilling::reach_row(int32_t row, const TimeBudget&) {
  // The filler notes where a loop begins before it keeps the next state.
  while (states_.row_start(row) < 0) {
    const int64_t reached = states_.wait_for(-1);
    if (filler_.done()) break;
    states_.wait_for(reached + 1);
  }
  return true;
}

bool IdleFilling::reach(int64_t pass, const TimeBudget& budget) {
  while (!fill_.done() && fill_.last_pass() < pass && !budget.spent()) fill_.advance();
  return fill_.done() || fill_.last_pass() >= pass;
}

bool IdleFilling::reach_row(int32_t row, const TimeBudget& budget) {
  while (!fill_.done() && states_.row_start(row) < 0 && !budget.spent()) fill_.advance();
  return fill_.done() || states_.row_start(row) >= 0;
}

void IdleFilling::fill(const TimeBudget& budget) {
  while (!fill_.done() && !budget.spent()) fill_.advance();
}

}  // namespace vesk
