#pragma once
// What every loop of the show is to the pass engine: prepared once, then one
// pass drawn at a time, its running state saved and restored as bytes.

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

#include "base/show.h"

namespace vesk {

inline constexpr int32_t kFadeTime = 3000;  // ms of a scene's fade-in and fade-out
inline constexpr int32_t kFadeStep = 8;     // fade level added per pass

// The phase of the running loop, in the order the loops go through them.
enum class Phase : int32_t { fade_in = 1, hold = 2, fade_out = 3, final = 4 };

// Appends plain values to a byte string; keeps its capacity from one save to
// the next, so saving again allocates nothing.
class StateWriter {
 public:
  explicit StateWriter(std::vector<uint8_t>& bytes) : bytes_(bytes) { bytes_.clear(); }
  template <class T>
  void put(const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    put_bytes(&value, sizeof(T));
  }
  // put(), under the name StateReader reads with: one list of fields serves both.
  template <class T>
  void field(const T& value) { put(value); }
  void put_bytes(const void* data, size_t size) {
    const size_t at = bytes_.size();
    bytes_.resize(at + size);
    std::memcpy(bytes_.data() + at, data, size);
  }
  // Words where long runs of one value are common (pictures of flat
  // colours): a count n > 0 and n words as they are, or -n and one word
  // that repeats n times.
  void put_runs(const uint32_t* words, size_t count) {
    size_t i = 0;
    while (i < count) {
      size_t run = 1;
      while (i + run < count && words[i + run] == words[i] && run < kMaxRun) ++run;
      if (run >= 3) {
        put(-static_cast<int32_t>(run));
        put(words[i]);
        i += run;
        continue;
      }
      // Words as they are, up to the next run of three.
      size_t n = 0;
      while (i + n < count && n < kMaxRun &&
             !(i + n + 2 < count && words[i + n] == words[i + n + 1] &&
               words[i + n] == words[i + n + 2])) {
        ++n;
      }
      put(static_cast<int32_t>(n));
      put_bytes(words + i, n * sizeof(uint32_t));
      i += n;
    }
  }

  static constexpr size_t kMaxRun = 1 << 30;

 private:
  std::vector<uint8_t>& bytes_;
};

// Reads back what a StateWriter wrote, in the same order.
class StateReader {
 public:
  explicit StateReader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  template <class T>
  void get(T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    get_bytes(&value, sizeof(T));
  }
  template <class T>
  void field(T& value) { get(value); }
  void get_bytes(void* data, size_t size) {
    std::memcpy(data, bytes_.data() + at_, size);
    at_ += size;
  }
  void get_runs(uint32_t* words, size_t count) {
    size_t i = 0;
    while (i < count) {
      int32_t n = 0;
      get(n);
      if (n < 0) {
        uint32_t value = 0;
        get(value);
        std::fill(words + i, words + i - n, value);
        i += static_cast<size_t>(-n);
      } else {
        get_bytes(words + i, static_cast<size_t>(n) * sizeof(uint32_t));
        i += static_cast<size_t>(n);
      }
    }
  }
  bool at_end() const { return at_ == bytes_.size(); }

 private:
  const std::vector<uint8_t>& bytes_;
  size_t at_ = 0;
};

class Scene {
 public:
  virtual ~Scene() = default;

  // Builds the scene's tables, once, at start-up.
  virtual void prepare(Show&) {}
  // Before prepare: reads the tables of `prepared`, a scene of the same kind
  // whose prepare built them, instead of building its own (for a second show
  // beside the first). Only tables that nothing changes afterwards, and that
  // come out the same in every show, are borrowed; prepare still sets the
  // running state.
  virtual void borrow_tables(const Scene& prepared) { (void)prepared; }
  // At the loop's entry, after the engine has set the phase start.
  virtual void enter(Show&) {}
  // The draw step of one pass, in the phase the pass began in.
  virtual void draw_pass(Show& show, Phase phase) = 0;
  // A pass nobody sees, before one that repaints every pixel: only what the
  // next passes depend on needs to change. By default it is drawn.
  virtual void advance_pass(Show& show, Phase phase) { draw_pass(show, phase); }
  // For a hold that the scene ends itself: called in the hold's state step;
  // true ends the hold.
  virtual bool hold_done(Show&, double now) { (void)now; return false; }
  // After the state step, in the phase it left.
  virtual void after_state_step(Show&, Phase, double now) { (void)now; }
  // True when a pass in this phase writes every pixel whatever the frame
  // held before, so a saved state need not keep the frame that precedes it.
  // A scene where this depends on the phase draws its unseen passes.
  virtual bool repaints_every_pixel(Phase) const { return true; }

  // The running state: what its passes change, not what prepare built.
  // `running` is whether this scene's loop is the current one.
  virtual void save(StateWriter&, bool running) const { (void)running; }
  virtual void restore(StateReader&, Show&, bool running) { (void)running; }
};

}  // namespace vesk
