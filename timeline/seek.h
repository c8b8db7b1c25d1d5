#pragma once
// Putting the show at any frame of its capture clock: states saved every few
// passes as the show is computed, the nearest one restored, the rest of the
// way computed unseen.

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "base/byte_packing.h"
#include "base/dialogs.h"
#include "base/music.h"
#include "base/offline_display.h"
#include "timeline/timeline.h"

namespace vesk {

// What a show has prepared and never changes afterwards, for another to read
// instead of preparing its own: the pictures, and the scenes' tables that
// come out the same in every show (Scene::borrow_tables).
struct Prepared {
  Images* images = nullptr;
  std::span<Scene* const> scenes;  // in the order of the timeline
};

// A show of its own, silent, on the capture clock, with no one watching: what
// fills the states, and what tests and benchmarks seek in. It reads the
// pictures and tables `prepared` names (another show's, which must stay as
// they are while it lives) and makes the rest itself.
struct UnseenShow {
  explicit UnseenShow(int32_t fps, const Prepared& prepared = {});
  CaptureClock clock;
  OfflineDisplay display;
  SilentMusic music;
  StderrDialogs dialogs;
  std::unique_ptr<Show> show;
  std::unique_ptr<Scenes> scenes = std::make_unique<Scenes>();
  ShowEngine engine;
};

// Passes between two saved states: a seek computes at most this many passes
// unseen, most of which only advance a scene's running state. At 60 passes a
// second, every 120 keeps the states to 0.8 MB (the title's frames and the
// finale's floor are most of it) and a seek to about 5 ms in the median and
// 30 ms at worst; every 60 would double the one and halve the other.
inline constexpr int32_t kStateInterval = 120;

// Saved states in the order of their passes, each packed (base/byte_packing.h)
// and unpacked as it is restored; kept by one thread, read by others.
class SavedStates {
 public:
  explicit SavedStates(int32_t fps) : fps_(fps) {}
  SavedStates(const SavedStates&) = delete;
  SavedStates& operator=(const SavedStates&) = delete;

  int32_t fps() const { return fps_; }
  // Keeps a state whose pass lies after every kept one.
  void keep(const SavedState& state);
  // Restores the latest state at or before `frame` into the engine, unless the
  // engine is already nearer (at or before `frame`, after that state) and
  // `engine_follows` (its passes are those of the states' show: it has run
  // unseen on the capture clock since a state or the start). The pass the
  // engine is at afterwards, or -1 when no state serves.
  int64_t restore_nearest(Engine& engine, int64_t frame, bool engine_follows = true) const;
  size_t count() const;
  // The pass of the latest state before loop `row` begins, or -1.
  int64_t last_pass_before_row(int32_t row) const;
  // The memory the kept states take.
  size_t size_in_bytes() const;
  // The pass of the earliest state, or -1 while there is none.
  int64_t first_pass() const;

  // The first pass of each loop, as the states' show met it.
  void note_row_start(int32_t row, int64_t pass);
  // That pass, or -1 while not yet met.
  int64_t row_start(int32_t row) const;
  // The last pass whose state or row start is known; `ended` once every
  // state is kept.
  void note_reached(int64_t pass, bool ended);
  // Waits until the states reach `pass` or are complete: the pass reached.
  int64_t wait_for(int64_t pass) const;

 private:
  // A state as kept: its bytes packed, on their own (every kPackedAlone-th
  // state) or with copies from the state before, which is mostly the same.
  struct Kept {
    int64_t pass = -1;
    int32_t row = 0;
    size_t size = 0;  // of its bytes unpacked
    bool alone = true;
    std::vector<uint8_t> packed;
  };
  // A restore unpacks at most this many states.
  static constexpr size_t kPackedAlone = 8;

  int32_t fps_;
  mutable std::mutex mutex_;
  std::vector<Kept> states_;
  size_t bytes_ = 0;
  // Only the keeping thread packs; what it packs into, and the state kept
  // last, are kept for the next, until the states are complete.
  std::unique_ptr<BytePacker> packer_;
  std::vector<uint8_t> packing_;
  std::vector<uint8_t> previous_;
  // The state being restored, unpacked, and the one before it: one restore
  // at a time, under the mutex.
  mutable SavedState unpacked_;
  mutable std::vector<uint8_t> before_;
  std::array<int64_t, kSceneCount> row_starts_ = filled_row_starts();
  int64_t reached_ = -1;
  bool complete_ = false;
  mutable std::condition_variable reached_changed_;

  static std::array<int64_t, kSceneCount> filled_row_starts() {
    std::array<int64_t, kSceneCount> starts{};
    starts.fill(-1);
    return starts;
  }
};

// Computes the show from its start to the end of the credits' first round,
// unseen and unheard on the capture clock, keeping a state every
// kStateInterval passes; on a thread of its own, with a show and scenes of
// its own.
class StateFiller {
 public:
  // With `prepared`, its show reads those pictures and tables; `when_done`
  // is called on its thread once every state is kept.
  explicit StateFiller(SavedStates& states, const Prepared& prepared = {},
                       std::function<void()> when_done = {});
  ~StateFiller();
  StateFiller(const StateFiller&) = delete;
  StateFiller& operator=(const StateFiller&) = delete;

  // Until every state is kept.
  void wait();
  bool done() const { return done_.load(); }
  // The last pass the states reach: seeks up to it restore a kept state.
  int64_t last_pass() const { return last_pass_.load(); }

 private:
  void fill();

  SavedStates& states_;
  Prepared prepared_;
  std::function<void()> when_done_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> done_{false};
  std::atomic<int64_t> last_pass_{-1};
  std::thread thread_;
};

// The same fill a pass per call, for a platform with no thread to spare: it
// fills in its idle time between frames. Also notes where each loop of the
// timeline begins, as seek_to_row reckons it.
class StateFill {
 public:
  explicit StateFill(SavedStates& states, const Prepared& prepared = {});
  StateFill(const StateFill&) = delete;
  StateFill& operator=(const StateFill&) = delete;

  // Computes one more pass: false once the fill is done.
  bool advance();
  bool done() const { return done_; }
  // The last pass the states reach so far; once done, the pass at the end of
  // the credits' first round.
  int64_t last_pass() const { return last_pass_; }
  // The frame the first pass of loop `row` presents, or -1 while the fill has
  // not got there.
  int64_t row_start(int32_t row) const { return states_.row_start(row); }

 private:
  SavedStates& states_;
  std::unique_ptr<UnseenShow> unseen_;
  SavedState state_;
  int32_t row_ = -1;
  int64_t last_pass_ = -1;
  bool done_ = false;
};

// Computes one show into `states` on the calling thread: what StateFiller
// does on its own.
void fill_states(SavedStates& states, const std::atomic<bool>* stop = nullptr,
                 std::atomic<int64_t>* last_pass = nullptr, const Prepared& prepared = {});

// Puts the engine just before the pass that presents frame `frame`, so that
// the next step() draws it. The engine's show reads `clock`, which this keeps
// at the engine's passes. With `states`, the nearest state serves when it is
// nearer than the engine; the rest is computed unseen. False when the show
// ends before that frame.
// `stop`, when given, is asked before each pass and ends the seek early
// (there, and true) when it holds.
bool seek(Engine& engine, CaptureClock& clock, const SavedStates* states, int64_t frame,
          const std::function<bool()>& stop = {});

// The same to the first pass of loop `row` of the timeline.
bool seek_to_row(Engine& engine, CaptureClock& clock, const SavedStates* states, int32_t row,
                 const std::function<bool()>& stop = {});

// The first frame whose pass reads `seconds` or more on the capture clock.
int64_t frame_at_seconds(double seconds, int32_t fps);

}  // namespace vesk
