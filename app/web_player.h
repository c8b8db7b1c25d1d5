#pragma once
// The show live on the page, handled like any media: the browser calls it once
// per animation frame, and it makes a pass when one is due. The player's
// actions are the window's (PlayerCore); a seek is worked on a slice per
// animation frame until it lands, through saved states that the page fills
// in its idle time.

#include <cstdint>
#include <memory>
#include <string>

#include "base/start_point.h"
#include "base/steady_clock.h"
#include "base/user_volume.h"
#include "base/waiting_music.h"
#include "openmpt/song_tape.h"
#include "timeline/player_core.h"
#include "timeline/state_filling.h"
#include "timeline/timeline.h"
#include "web/canvas_display.h"
#include "web/page_dialogs.h"
#include "web/web_audio_music.h"

namespace vesk {

inline constexpr int32_t kPageFps = 60;

// The states every seek of the page restores from and the music's tape,
// filled once for all the runs of the page, a little at a time.
class PageStates {
 public:
  PageStates();
  IdleFilling& filling() { return filling_; }
  // The music rendered once, from which every run and seek plays.
  SongTape& tape() { return tape_; }
  // Fills the states and the tape until `deadline` (emscripten_get_now()
  // milliseconds) or both are done: the states first as far as the finale,
  // which is where seeks go far; then a pass and a block in turn; with
  // `tape_first`, the tape before anything.
  void fill_until(double deadline, bool tape_first);
  bool done() const { return filling_.done() && (!tape_.loaded() || tape_.complete()); }

 private:
  IdleFilling filling_{kPageFps};
  SongTape tape_;
};

class PagePlayer {
 public:
  explicit PagePlayer(PageStates& states);
  ~PagePlayer();
  PagePlayer(const PagePlayer&) = delete;
  PagePlayer& operator=(const PagePlayer&) = delete;

  // The player's actions, seeks and scenes; its seeks land in the animation
  // frames that follow.
  PlayerCore& core() { return core_; }

  // One animation frame of the browser at `now` (emscripten_get_now()): a
  // slice of a seek asked for, then a pass if one is due. False once the show
  // has ended.
  bool animation_frame(double now);

  void set_paused(bool paused);
  // The listener's volume, 0..1, times the show's own.
  void set_volume(double volume);
  void set_muted(bool muted);

  bool ended() const { return engine_.ended(); }
  int32_t status() const { return engine_.status(); }
  bool paused() const { return paused_; }
  // The music waits for its tape to reach the place of a seek.
  bool music_waiting() const { return waiting_.waiting(); }
  // The player's state as JSON (see vesk_player_state).
  std::string state_json() const;

 private:
  bool pass(double now);

  SteadyClock live_clock_;
  CanvasDisplay display_;
  WebAudioMusic music_;
  WaitingMusic waiting_;
  UserVolume volume_{waiting_};
  StartPoint start_{kPageFps, live_clock_, display_, volume_};
  PageDialogs dialogs_;
  std::unique_ptr<Show> show_;
  std::unique_ptr<Scenes> scenes_;
  ShowEngine engine_;
  PlayerCore core_;

  bool paused_ = false;
  bool was_seeking_ = false;
  double due_ = -1.0;  // when the next pass is due; < 0 at once
};

}  // namespace vesk
