#pragma once
// The player's actions done to the running show, once for every platform: a
// seek puts the show at a frame of its capture clock through the saved
// states, draws that frame, and lets the live clock and music go on from
// there; the scenes are the timeline's loops; the volume is the user's share
// of the show's own. A seek may take longer than a platform can wait at once:
// it is asked for, then worked on until it lands, and the states it needs are
// filled as the platform fills them (on a thread, or in its idle time).

#include <cstdint>
#include <functional>
#include <memory>

#include "base/player_controls.h"
#include "base/start_point.h"
#include "base/user_volume.h"
#include "timeline/seek.h"
#include "timeline/state_filling.h"
#include "timeline/timeline.h"

namespace vesk {

// Within this long of a scene's start, "previous" goes to the scene before.
inline constexpr double kPreviousSceneGrace = 2.0;  // seconds

// How a seek is getting on.
enum class SeekProgress {
  none,    // no seek asked for
  going,   // on its way: ask again
  landed,  // the new frame is drawn in the frame buffer, ready to present
  missed   // the show has no frame there (it ended, or was asked to stop)
};

class PlayerCore final : public PlayerControls {
 public:
  // `engine` runs `show` through `start` (which the show is built on) at
  // `start`'s frame rate; `volume` is the music the show plays through;
  // `filling` fills the states at that rate.
  PlayerCore(Engine& engine, Show& show, StartPoint& start, UserVolume& volume,
             StateFilling& filling);
  // The states filled on a thread of their own, from the end of the show's
  // start-up on (the filling show reads the pictures and tables it prepares).
  PlayerCore(Engine& engine, Show& show, StartPoint& start, UserVolume& volume);
  ~PlayerCore() override;
  PlayerCore(const PlayerCore&) = delete;
  PlayerCore& operator=(const PlayerCore&) = delete;

  // Carries the action out. A seek lands before it returns, unless seeks are
  // left to work() (see land_in_act): true when the picture changed, or will.
  bool act(PlayerAction action) override;
  PlayerStatus status() const override;

  // Asks for the show at frame `frame` (no earlier than first_frame()), or
  // at the first pass of loop `row` of the timeline; a later request
  // replaces it.
  void request_seek(int64_t frame);
  void request_scene(int32_t row);
  bool seeking() const { return target_frame_ >= 0 || target_row_ >= 0; }
  // Works on the seek asked for until the budget is spent.
  SeekProgress work(const TimeBudget& budget = {});

  // A seek asked for and worked on until it lands: true when the show has a
  // frame there, drawn.
  bool seek_to(int64_t frame);
  bool seek_to_scene(int32_t row);

  // Whether act() works its seeks through before it returns (the default) or
  // leaves them to work(), for a platform that must not wait in a key press.
  void land_in_act(bool at_once) { land_in_act_ = at_once; }
  // Asked before every unseen pass: true ends the seek where it is.
  void stop_when(std::function<bool()> asked) { stop_ = std::move(asked); }

  // The frame on screen, the last whose time the shown pass has reached;
  // during a seek, the frame it goes to once that is known.
  int64_t frame() const;
  // The loop of that frame, -1 before the first.
  int32_t scene() const;
  // Frames up to the end of the credits' first round, once the states have
  // got there; before, a length it is not shorter than.
  int64_t length() const;
  bool length_known() const { return filling_.done(); }
  int32_t fps() const { return fps_; }
  // The first frame a seek can reach: the loading screen's first pass.
  int64_t first_frame() const;
  // Where loop `row` begins, or -1 while the states have not got there.
  int64_t scene_start(int32_t row) const { return filling_.states().row_start(row); }

  StateFilling& filling() { return filling_; }
  // `call` as well once the show has started up (at once if it has), after
  // the filling has begun.
  void when_started_up(std::function<void()> call);
  // Until every state is kept (the show's start-up made first, unseen, if it
  // has not been).
  void wait_until_filled();

 private:
  // Has the filling begin once the engine has started up.
  void watch_start_up();
  // The show's start-up, unseen, unless it is made or the filling has begun
  // anyway: whether the filling has begun.
  bool start_up_unseen(const TimeBudget& budget);
  // The budget act() gives a seek and a look-up of a scene's start.
  TimeBudget act_budget() const;
  // The loop the last pass of the states before `frame` belongs to, or -1.
  int32_t row_at(int64_t frame) const;
  // A seek forwards to `frame`, if it lies ahead.
  bool seek_on(int64_t frame);
  // Asked before every unseen pass of a seek: true ends what it computes.
  bool halt(const TimeBudget& budget);
  // Asked while a seek waits for the states: true ends the waiting (the
  // budget is spent, or a stop was asked for, after which nothing is shown).
  bool give_up(const TimeBudget& budget);
  // Whether the show's passes so far are those of the states' show: none
  // since a seek on the live clock, which reads other times than the
  // capture's, so that its phases, its random numbers and its tables take
  // other turns.
  bool engine_follows() const;
  // A show that does not follow is put on the latest state at or before
  // `frame` (when there is one).
  void follow_from(int64_t frame);
  // Computes unseen towards the target until it is there, the show has
  // ended, a stop is asked for or the budget is spent: false in the last
  // case.
  bool compute_to_frame(const TimeBudget& budget);
  bool compute_to_row(const TimeBudget& budget);
  // Live from where the show is now, its pass drawn.
  SeekProgress land();

  Engine& engine_;
  Show& show_;
  StartPoint& start_;
  UserVolume& volume_;
  int32_t fps_;
  std::unique_ptr<StateFilling> own_filling_;
  StateFilling& filling_;
  std::function<bool()> stop_;
  std::function<void()> after_start_up_;
  bool land_in_act_ = true;

  int64_t target_frame_ = -1;  // the frame a seek goes to
  int32_t target_row_ = -1;    // or the loop whose first pass it shows
  int64_t shown_frame_ = 0;    // the frame on screen when the seek began
  int64_t follows_ = 0;        // the show's passes when a seek last computed
  bool stopped_ = false;       // the seek was asked to end where it is
};

// The last frame whose time on the capture clock is `seconds` or earlier.
int64_t frame_of_seconds(double seconds, int32_t fps);

}  // namespace vesk
