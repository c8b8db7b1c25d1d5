#pragma once
// How the saved states a player seeks through get filled: on a thread of
// their own beside the show, or a pass at a time in the idle moments of a
// platform that has no thread to spare. A player asks either the same way,
// and waits no longer than it is given.

#include <cstdint>

#include "timeline/seek.h"

namespace vesk {

// How long a piece of work may go on: without end, or until a clock of
// milliseconds reads a deadline.
struct TimeBudget {
  double (*clock)() = nullptr;  // null: no end
  double deadline = 0.0;

  bool spent() const { return clock != nullptr && clock() >= deadline; }
};

class StateFilling {
 public:
  virtual ~StateFilling() = default;

  virtual const SavedStates& states() const = 0;
  // Works towards a state kept at `pass` or later (or every state kept)
  // until the budget is spent: true once there is.
  virtual bool reach(int64_t pass, const TimeBudget& budget) = 0;
  // The same until the states know where loop `row` begins.
  virtual bool reach_row(int32_t row, const TimeBudget& budget) = 0;
  // True once every state is kept.
  virtual bool done() const = 0;
  // The pass of the latest state so far; once done, the end of the credits'
  // first round.
  virtual int64_t last_pass() const = 0;
};

// On a thread of its own from the moment it is made. Asked, it waits for the
// thread whatever the budget: the thread computes the same passes as fast as
// the one asking would.
class ThreadFilling final : public StateFilling {
 public:
  explicit ThreadFilling(int32_t fps) : states_(fps), filler_(states_) {}

  const SavedStates& states() const override { return states_; }
  bool reach(int64_t pass, const TimeBudget& budget) override;
  bool reach_row(int32_t row, const TimeBudget& budget) override;
  bool done() const override { return filler_.done(); }
  int64_t last_pass() const override { return filler_.last_pass(); }

  // Until every state is kept.
  void wait() { filler_.wait(); }

 private:
  SavedStates states_;
  StateFiller filler_;
};

// A pass at a time, whenever the platform has time to spare (advance) or a
// player wants the states further (reach).
class IdleFilling final : public StateFilling {
 public:
  explicit IdleFilling(int32_t fps) : states_(fps), fill_(states_) {}

  const SavedStates& states() const override { return states_; }
  bool reach(int64_t pass, const TimeBudget& budget) override;
  bool reach_row(int32_t row, const TimeBudget& budget) override;
  bool done() const override { return fill_.done(); }
  int64_t last_pass() const override { return fill_.last_pass(); }

  // One pass more: false once every state is kept.
  bool advance() { return fill_.advance(); }
  // Passes until the budget is spent or every state is kept.
  void fill(const TimeBudget& budget);

 private:
  SavedStates states_;
  StateFill fill_;
};

}  // namespace vesk
