#pragma once
// How the saved states a player seeks through get filled: on a thread of
// their own beside the show, or a pass at a time in the idle moments of a
// platform that has no thread to spare. A player asks either the same way,
// and waits no longer than it is given.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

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
  // Filling begins, if it has not: `prepared` is what the watched show's
  // start-up has prepared, which a filling show may read instead of making
  // its own.
  virtual void begin(const Prepared& prepared) = 0;
  virtual bool begun() const = 0;
  // True once every state is kept.
  virtual bool done() const = 0;
  // `call` once every state is kept, on the thread that kept the last; set
  // before filling begins.
  virtual void when_done(std::function<void()> call) = 0;
  // The pass of the latest state so far; once done, the end of the credits'
  // first round.
  virtual int64_t last_pass() const = 0;
  // A little further: one more pass computed, or the thread waited for until
  // it keeps its next state. False once every state is kept.
  virtual bool progress() = 0;

  // Works towards a state kept at `pass` or later (or every state kept)
  // until `give_up()`, asked before each step: true once there is. False at
  // once while filling has not begun.
  template <class GiveUp>
  bool reach(int64_t pass, GiveUp&& give_up) {
    return fill_while([&] { return last_pass() < pass; }, give_up);
  }
  // The same until the states know where loop `row` begins.
  template <class GiveUp>
  bool reach_row(int32_t row, GiveUp&& give_up) {
    return fill_while([&] { return states().row_start(row) < 0; }, give_up);
  }

 private:
  template <class Short, class GiveUp>
  bool fill_while(Short&& short_of, GiveUp&& give_up) {
    if (!begun()) return false;
    while (!done() && short_of()) {
      if (give_up()) return false;
      progress();
    }
    return true;
  }
};

// On a thread of its own from the moment it begins, with a show that reads
// the watched show's pictures and tables: the thread computes the same
// passes as fast as the one asking would, so a player waits for it while it
// is on its way.
class ThreadFilling final : public StateFilling {
 public:
  explicit ThreadFilling(int32_t fps) : states_(fps) {}

  const SavedStates& states() const override { return states_; }
  void begin(const Prepared& prepared) override;
  bool begun() const override { return filler_ != nullptr; }
  bool done() const override { return filler_ != nullptr && filler_->done(); }
  void when_done(std::function<void()> call) override { when_done_ = std::move(call); }
  int64_t last_pass() const override { return filler_ != nullptr ? filler_->last_pass() : -1; }
  bool progress() override;

 private:
  SavedStates states_;
  std::function<void()> when_done_;
  std::unique_ptr<StateFiller> filler_;
};

// A pass at a time, whenever the platform has time to spare or a player
// wants the states further, from the moment it is made: its show prepares
// its own tables, since it may fill before any watched show has.
class IdleFilling final : public StateFilling {
 public:
  explicit IdleFilling(int32_t fps) : states_(fps), fill_(states_) {}

  const SavedStates& states() const override { return states_; }
  void begin(const Prepared&) override {}
  bool begun() const override { return true; }
  bool done() const override { return fill_.done(); }
  void when_done(std::function<void()> call) override { when_done_ = std::move(call); }
  int64_t last_pass() const override { return fill_.last_pass(); }
  bool progress() override {
    if (fill_.advance()) return true;
    if (when_done_) std::exchange(when_done_, {})();
    return false;
  }

 private:
  SavedStates states_;
  StateFill fill_;
  std::function<void()> when_done_;
};

}  // namespace vesk
