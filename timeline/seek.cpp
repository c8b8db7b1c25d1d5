#include "timeline/seek.h"

#include <algorithm>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "base/dialogs.h"
#include "base/free_memory.h"

namespace vesk {

namespace {
// The room for unpacking a state that stays between restores.
constexpr size_t kKeptUnpacked = 64 << 10;
}  // namespace

void SavedStates::keep(const SavedState& state) {
  const bool alone = count() % kPackedAlone == 0;
  if (packer_ == nullptr) packer_ = std::make_unique<BytePacker>();
  packing_.clear();
  if (alone) {
    packer_->pack(state.bytes.data(), state.bytes.size(), packing_);
  } else {
    packer_->pack(state.bytes.data(), state.bytes.size(), previous_.data(), previous_.size(),
                  packing_);
  }
  Kept kept{state.pass, state.row, state.bytes.size(), alone,
            std::vector<uint8_t>(packing_.begin(), packing_.end())};
  // A frame's worth of room goes once the states are small again.
  if (previous_.capacity() > 2 * state.bytes.size() + kKeptUnpacked) previous_ = {};
  previous_.assign(state.bytes.begin(), state.bytes.end());
  std::lock_guard lock(mutex_);
  bytes_ += kept.packed.capacity();
  states_.push_back(std::move(kept));
}

int64_t SavedStates::restore_nearest(Engine& engine, int64_t frame, bool engine_follows) const {
  std::lock_guard lock(mutex_);
  const auto after = std::upper_bound(states_.begin(), states_.end(), frame,
                                      [](int64_t f, const Kept& s) { return f < s.pass; });
  if (after == states_.begin()) return -1;
  const Kept& state = *(after - 1);
  // Going on from where the engine is costs less than restoring an earlier
  // point.
  if (engine_follows && engine.started_up() && engine.passes() <= frame &&
      engine.passes() >= state.pass) {
    return engine.passes();
  }
  // From the latest state packed alone, each on the one before it.
  auto first = after - 1;
  while (!first->alone && first != states_.begin()) --first;
  for (auto s = first; s != after; ++s) {
    if (s != first) std::swap(before_, unpacked_.bytes);
    unpacked_.bytes.resize(s->size);
    const bool unpacked =
        s->alone ? unpack_bytes(s->packed.data(), s->packed.size(), unpacked_.bytes.data(), s->size)
                 : unpack_bytes(s->packed.data(), s->packed.size(), before_.data(), before_.size(),
                                unpacked_.bytes.data(), s->size);
    if (!unpacked) return -1;
  }
  unpacked_.pass = state.pass;
  unpacked_.row = state.row;
  engine.restore(unpacked_);
  // A frame's worth is let go again; the small states of most passes reuse it.
  if (unpacked_.bytes.capacity() > kKeptUnpacked) unpacked_.bytes = std::vector<uint8_t>();
  if (before_.capacity() > kKeptUnpacked) before_ = std::vector<uint8_t>();
  return state.pass;
}

void SavedStates::note_row_start(int32_t row, int64_t pass) {
  std::lock_guard lock(mutex_);
  if (row >= 0 && row < kSceneCount && row_starts_[row] < 0) row_starts_[row] = pass;
}

int64_t SavedStates::row_start(int32_t row) const {
  std::lock_guard lock(mutex_);
  return row >= 0 && row < kSceneCount ? row_starts_[row] : -1;
}

void SavedStates::note_reached(int64_t pass, bool ended) {
  if (ended) {
    // What keeping needed goes: nothing more will be kept.
    packer_.reset();
    packing_ = std::vector<uint8_t>();
    previous_ = std::vector<uint8_t>();
  }
  {
    std::lock_guard lock(mutex_);
    reached_ = std::max(reached_, pass);
    complete_ = complete_ || ended;
  }
  reached_changed_.notify_all();
}

int64_t SavedStates::wait_for(int64_t pass) const {
  std::unique_lock lock(mutex_);
  reached_changed_.wait(lock, [&] { return complete_ || reached_ >= pass; });
  return reached_;
}

size_t SavedStates::count() const {
  std::lock_guard lock(mutex_);
  return states_.size();
}

int64_t SavedStates::first_pass() const {
  std::lock_guard lock(mutex_);
  return states_.empty() ? -1 : states_.front().pass;
}

size_t SavedStates::size_in_bytes() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

UnseenShow::UnseenShow(int32_t fps, const Prepared& prepared)
    : clock(fps),
      display(clock, {}, -1),
      show(std::make_unique<Show>(Platform{display, clock, music, dialogs}, prepared.images)),
      engine(*show, *scenes) {
  for (size_t i = 0; i < prepared.scenes.size() && i < scenes->list.size(); ++i) {
    scenes->list[i]->borrow_tables(*prepared.scenes[i]);
  }
}

StateFill::StateFill(SavedStates& states, const Prepared& prepared)
    : states_(states), unseen_(std::make_unique<UnseenShow>(states.fps(), prepared)) {}

bool StateFill::advance() {
  if (done_) return false;
  ShowEngine& engine = unseen_->engine;
  if (unseen_->scenes->finale.rounds() != 0) {
    last_pass_ = engine.passes();
    done_ = true;
    states_.note_reached(last_pass_, true);
    // The fill's own show is done with: its tables go.
    unseen_.reset();
    return false;
  }
  const bool keep = engine.started_up() && engine.passes() % kStateInterval == 0;
  // Before start-up has prepared the scenes there is nothing to restore
  // into; the loading screen's first pass is the first state.
  const bool first = engine.passes() == 10;
  if (!engine.step_unseen(keep || first ? &state_ : nullptr)) {
    last_pass_ = engine.passes();
    done_ = true;
    states_.note_reached(last_pass_, true);
    unseen_.reset();
    return false;
  }
  if ((keep || first) && state_.pass == engine.passes() - 1) {
    states_.keep(state_);
    last_pass_ = state_.pass;
    states_.note_reached(last_pass_, false);
  }
  // A loop begins with the first pass drawn in it.
  if (engine.row() != row_) {
    row_ = engine.row();
    states_.note_row_start(row_, engine.passes() - 1);
  }
  unseen_->clock.count_present();
  return true;
}

void fill_states(SavedStates& states, const std::atomic<bool>* stop,
                 std::atomic<int64_t>* last_pass, const Prepared& prepared) {
  StateFill fill(states, prepared);
  while (true) {
    if (stop != nullptr && stop->load()) {
      // Nobody waits for states that will never come.
      states.note_reached(fill.last_pass(), true);
      return;
    }
    const bool more = fill.advance();
    if (last_pass != nullptr) last_pass->store(fill.last_pass());
    if (!more) break;
  }
}

StateFiller::StateFiller(SavedStates& states, const Prepared& prepared,
                         std::function<void()> when_done)
    : states_(states), prepared_(prepared), when_done_(std::move(when_done)) {
  thread_ = std::thread([this] { fill(); });
}

StateFiller::~StateFiller() {
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
}

void StateFiller::fill() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  // Behind the live show: the states are wanted soon, its passes on time.
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
#endif
  fill_states(states_, &stop_, &last_pass_, prepared_);
  // The filling show is gone: its pages are not needed again.
  return_free_memory();
  done_.store(true);
  if (!stop_.load() && when_done_) when_done_();
}

void StateFiller::wait() {
  if (thread_.joinable()) thread_.join();
}

namespace {

// Passes unseen while `more` holds, the clock in step; false when the show
// ends first.
template <class More>
bool step_unseen_while(Engine& engine, CaptureClock& clock, const std::function<bool()>& stop,
                       More&& more) {
  clock.set_presents(engine.passes());
  while (more()) {
    if (stop && stop()) return true;
    if (!engine.step_unseen()) return false;
    clock.count_present();
  }
  return true;
}

}  // namespace

bool seek(Engine& engine, CaptureClock& clock, const SavedStates* states, int64_t frame,
          const std::function<bool()>& stop) {
  if (states != nullptr) {
    // A state restores into an engine whose start-up has prepared the scenes.
    if (!step_unseen_while(engine, clock, {},
                           [&] { return !engine.started_up() && engine.passes() < frame; })) {
      return false;
    }
    if (engine.started_up()) states->restore_nearest(engine, frame);
  }
  return step_unseen_while(engine, clock, stop, [&] { return engine.passes() < frame; });
}

int64_t SavedStates::last_pass_before_row(int32_t row) const {
  std::lock_guard lock(mutex_);
  int64_t last = -1;
  for (const Kept& s : states_) {
    if (s.row >= row) break;
    last = s.pass;
  }
  return last;
}

bool seek_to_row(Engine& engine, CaptureClock& clock, const SavedStates* states, int32_t row,
                 const std::function<bool()>& stop) {
  if (states != nullptr) {
    // The latest state still before the loop, then pass by pass.
    const int64_t before = states->last_pass_before_row(row);
    if (before >= 0 && (engine.next_pass_row() >= row || engine.passes() < before)) {
      if (!seek(engine, clock, states, before, stop)) return false;
    }
  }
  return step_unseen_while(engine, clock, stop, [&] { return engine.next_pass_row() < row; });
}

int64_t frame_at_seconds(double seconds, int32_t fps) {
  // Frame n reads n / fps: the first whose reading reaches the seconds.
  int64_t n = seconds <= 0 ? 0 : static_cast<int64_t>(seconds * fps);
  while (n > 0 && static_cast<double>(n - 1) / static_cast<double>(fps) >= seconds) --n;
  while (static_cast<double>(n) / static_cast<double>(fps) < seconds) ++n;
  return n;
}

}  // namespace vesk
