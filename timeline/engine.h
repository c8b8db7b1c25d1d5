#pragma once
// The pass engine: the show advanced one pass per call. Every loop of the show
// is a row of a timeline table; the phases, the fades, the Escape test, the key
// string and the quit flag are written here once, for all of them.

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "base/scene.h"
#include "base/show.h"
#include "scenes/loading_screen.h"

namespace vesk {

// The start-up's passes: the loading frame after the logo's load, then the
// unchanged frame after each of the other loads.
inline constexpr int32_t kStartUpPasses = 1 + kRemainingImages;

// How a loop begins.
enum class Opening : int32_t { fade_in, hold };
// What ends its hold.
enum class HoldEnd : int32_t {
  after_duration,  // the row's duration after entry, the fade-in included
  on_escape,       // Escape (or a stop request) read while holding
  when_scene_done  // the scene says so (the loading bar is full)
};
// What Escape does once the pass has been presented.
enum class EscapeRule : int32_t {
  ends_show,  // the loop ends and the quit flag skips the rest of the show
  ends_hold   // tested by the hold alone (HoldEnd::on_escape)
};

struct TimelineRow {
  std::string_view name;
  int32_t duration = 0;  // ms, for HoldEnd::after_duration
  Opening opening = Opening::fade_in;
  HoldEnd hold_end = HoldEnd::after_duration;
  EscapeRule escape = EscapeRule::ends_show;
  int32_t fade_step = kFadeStep;  // fade level added per fade pass
  int32_t fade_time = kFadeTime;  // ms of the fade-in and of the fade-out
  int32_t prepare_order = 0;      // 1, 2, ...: when start-up prepares it; 0 never
  bool starts_music = false;      // the music starts as the hold ends
  double music_fade_step = 0.0;   // volume the fade-out takes off per pass
  bool closes_display = false;    // the display is closed as the loop ends
};

// The show just before one of its passes draws: everything the passes change.
// A value: it can be kept, copied and restored into any engine built on the
// same timeline and prepared alike.
struct SavedState {
  int64_t pass = -1;              // the frame that pass presents
  int32_t row = 0;                // the loop it belongs to
  // The engine, the show and every scene; the frame only where the pass
  // builds on it.
  std::vector<uint8_t> bytes;

  size_t size_in_bytes() const { return bytes.capacity(); }
};

class Engine {
 public:
  // The whole show: the first passes open the display and load the pictures
  // under the loading frame, the start-up prepares the music and the scenes,
  // and the end stops the music and closes the display. Loops only: the
  // first call enters row 0 and the last loop's end is the end.
  enum class Scope { whole_show, loops_only };

  // `scenes[i]` plays `rows[i]`.
  Engine(Show& show, std::span<const TimelineRow> rows, std::span<Scene* const> scenes,
         Scope scope = Scope::whole_show);

  // Advances the show by one pass: finishes the previous pass (Escape, key
  // string) and draws the next frame into the frame buffer. True when there
  // is a frame to present; false once the show has ended (nothing drawn).
  // With `before`, the state just before this pass draws is saved into it.
  bool step(SavedState* before = nullptr);
  // The same pass for nobody to see: where the pass after it repaints every
  // pixel anyway, the scene only advances its running state.
  bool step_unseen(SavedState* before = nullptr);

  bool ended() const { return stage_ == Stage::ended; }
  int32_t status() const { return status_; }
  // Passes made so far: the frame number of the next one.
  int64_t passes() const { return passes_; }
  int32_t row() const { return row_; }
  // The loop the next pass will belong to, the show going on as it does
  // without keys.
  int32_t next_pass_row() const { return row_ < 0 || phase_ == Phase::final ? row_ + 1 : row_; }
  Phase phase() const { return phase_; }
  bool started_up() const { return stage_ != Stage::start_up; }
  // The pass in which the music started, or -1.
  int64_t music_start_pass() const { return music_start_pass_; }
  // The phase start time and the duration of the running loop (ms).
  double phase_start_time() const { return phase_start_time_; }

  // Puts the engine just before the pass a saved state was taken at. The
  // engine must have started up (the same tables prepared).
  void restore(const SavedState& state);

  // For a way to loop `row`'s first pass that nobody watches and that only a
  // request to end the show stops: until the next pass that is seen or
  // saved, the unseen passes leave out every picture that no pass up to that
  // first one builds on (a loop that repaints every pixel as it opens covers
  // all before it), and only advance the scenes' running state.
  void leave_out_pictures_before(int32_t row);
  // Called once the start-up has prepared the scenes' tables (and so once
  // the pictures are loaded), in the pass that does it.
  void when_started_up(std::function<void()> call) { on_started_up_ = std::move(call); }
  // The scenes, in the order of the rows.
  std::span<Scene* const> scenes() const { return scenes_; }

 private:
  enum class Stage : int32_t { start_up, loops, ended };

  template <class Io, class E>
  friend void running_values(Io& io, E& engine);

  bool pass(SavedState* before, bool seen);
  bool start_up_pass();
  Phase opening(int32_t row) const;
  void state_step(double now, bool seen);
  void prepare_scenes();
  void enter(int32_t row);
  void start_fade_out(double now);
  void finish_pass();
  void end(int32_t status);
  void save(SavedState& state) const;

  Show& show_;
  Scope scope_;
  std::span<const TimelineRow> rows_;
  std::span<Scene* const> scenes_;

  Stage stage_ = Stage::start_up;
  int32_t start_up_step_ = 0;
  int32_t row_ = -1;
  Phase phase_ = Phase::final;
  bool pass_open_ = false;  // a pass was drawn and is still to be finished
  int64_t passes_ = 0;
  double phase_start_time_ = 0.0;
  int32_t status_ = kExitSuccess;
  int64_t music_start_pass_ = -1;
  int32_t pictures_unread_below_ = 0;  // loops before this one draw nothing unseen
  std::function<void()> on_started_up_;
};

// Stops and frees the music and closes the display (again, after the
// finale): the show's end, and what a platform that stops it early does.
void shut_down(Show& show);

// Every pass of an engine presented on the show's display, to the end: the
// exit status.
int32_t run_to_end(Engine& engine, Show& show);

}  // namespace vesk
