#pragma once
// The player's actions done to the running show, once for every platform: a
// seek puts the show at a frame of its capture clock through the saved
// states, draws that frame, and lets the live clock and music go on from
// there; the scenes are the timeline's loops; the volume is the user's share
// of the show's own.

#include <cstdint>
#include <functional>
#include <memory>

#include "base/player_controls.h"
#include "base/start_point.h"
#include "base/user_volume.h"
#include "timeline/seek.h"
#include "timeline/timeline.h"

namespace vesk {

// Within this long of a scene's start, "previous" goes to the scene before.
inline constexpr double kPreviousSceneGrace = 2.0;  // seconds

class PlayerCore final : public PlayerControls {
 public:
  // `engine` runs `show` through `start` (which the show is built on) at
  // `start`'s frame rate; `volume` is the music the show plays through. The
  // states begin to be filled, on a thread of their own, as soon as the
  // show's start-up has prepared the pictures and tables that the filling
  // show reads too.
  PlayerCore(Engine& engine, Show& show, StartPoint& start, UserVolume& volume);
  ~PlayerCore() override;
  PlayerCore(const PlayerCore&) = delete;
  PlayerCore& operator=(const PlayerCore&) = delete;

  bool act(PlayerAction action) override;
  PlayerStatus status() const override;

  // Puts the show at frame `frame` (within the show) and draws it; true when
  // the show has a frame there.
  bool seek_to(int64_t frame);
  // The same to the first pass of a loop of the timeline.
  bool seek_to_scene(int32_t row);

  // Asked before every unseen pass: true ends the seek where it is.
  void stop_when(std::function<bool()> asked) { stop_ = std::move(asked); }

  // The frame on screen: the last whose time the shown pass has reached.
  int64_t frame() const;
  // Frames up to the end of the credits' first round.
  int64_t length() const;
  int32_t fps() const { return fps_; }
  // The first frame a seek can reach: the loading screen's first pass.
  int64_t first_frame() const;

  const SavedStates& states() const { return states_; }
  // Until every state is kept (the show's start-up is made first, unseen, if
  // it has not been).
  void wait_until_filled();

 private:
  // The frame a loop begins at, waiting for the filler when it is on its way.
  int64_t scene_start(int32_t row);
  void start_filling();
  // The show's start-up, unseen, so that the states come; false when they
  // never will (the show ended, or a stop came first).
  bool filling();
  bool go_live_drawn(bool found);
  // A seek forwards to `frame`, if it lies ahead.
  bool seek_on(int64_t frame);

  Engine& engine_;
  Show& show_;
  StartPoint& start_;
  UserVolume& volume_;
  int32_t fps_;
  std::function<bool()> stop_;
  SavedStates states_;
  std::unique_ptr<StateFiller> filler_;
};

// The last frame whose time on the capture clock is `seconds` or earlier.
int64_t frame_of_seconds(double seconds, int32_t fps);

}  // namespace vesk
