#pragma once
// What every loop of the show is to the pass engine: prepared once, then one
// pass drawn at a time, its running state saved and restored as bytes.

#include <cstdint>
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
  void put_bytes(const void* data, size_t size) {
    const size_t at = bytes_.size();
    bytes_.resize(at + size);
    std::memcpy(bytes_.data() + at, data, size);
  }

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
  void get_bytes(void* data, size_t size) {
    std::memcpy(data, bytes_.data() + at_, size);
    at_ += size;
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
