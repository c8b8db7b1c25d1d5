#pragma once
// The show live on the page, handled like any media: the browser calls it once
// per animation frame, and it makes a pass when one is due; requests to seek,
// pause and change the volume wait for the gap between two passes. Seeks go
// through saved states that the page fills in its idle time.

#include <cstdint>
#include <memory>
#include <string>

#include "base/offline_display.h"
#include "base/steady_clock.h"
#include "timeline/seek.h"
#include "timeline/timeline.h"
#include "web/canvas_display.h"
#include "web/page_dialogs.h"
#include "web/web_audio_music.h"

namespace vesk {

inline constexpr int32_t kPageFps = 60;

// The states every seek of the page restores from, filled once for all the
// runs of the page, a few passes at a time.
class PageStates {
 public:
  PageStates() : fill_(states_) {}
  SavedStates& states() { return states_; }
  StateFill& fill() { return fill_; }
  // Fills until `deadline` (emscripten_get_now() milliseconds) or the end.
  void fill_until(double deadline);

 private:
  SavedStates states_{kPageFps};
  StateFill fill_;
};

class PagePlayer {
 public:
  explicit PagePlayer(PageStates& states);
  ~PagePlayer();
  PagePlayer(const PagePlayer&) = delete;
  PagePlayer& operator=(const PagePlayer&) = delete;

  // Where the show starts: its first pass (the default), a frame of its clock
  // or the first pass of a loop of the timeline. Before the first animation
  // frame.
  void start_at_frame(int64_t frame) { request_seek(frame); }
  void start_at_row(int32_t row);

  // One animation frame of the browser at `now` (emscripten_get_now()): a
  // pending request, then a pass if one is due. False once the show has ended.
  bool animation_frame(double now);

  // Idle time after the states are filled: the music's tape.
  void fill_idle(double deadline);

  void request_seek(int64_t frame);
  void set_paused(bool paused);
  void set_volume(double volume);
  void set_muted(bool muted);

  bool ended() const { return engine_.ended(); }
  int32_t status() const { return engine_.status(); }
  bool seeking() const { return seek_target_ >= 0 || seek_row_ >= 0; }
  bool paused() const { return paused_; }
  // The frame of the show's clock on the canvas (during a seek, the target).
  int64_t frame() const;
  // The loop the picture belongs to.
  int32_t row() const;
  // The player's state as JSON (see vesk_player_state).
  std::string state_json() const;

 private:
  // The show's clock: the capture clock while a seek computes passes unseen;
  // then the real clock, counted from the frame the seek landed on.
  class ShowClock final : public Clock {
   public:
    explicit ShowClock(PagePlayer& owner) : owner_(owner) {}
    double seconds() override;

   private:
    PagePlayer& owner_;
  };
  // The music the show hears: nothing reaches the speakers during a seek; once
  // it lands, the music is put where a continuous run has it there.
  class ShowMusic final : public Music {
   public:
    explicit ShowMusic(PagePlayer& owner) : owner_(owner) {}
    MusicFailure prepare() override { return owner_.music_.prepare(); }
    void start_from(double seconds) override;
    void stop() override;
    void set_volume(int32_t volume) override;
    void stop_and_free() override { owner_.music_.stop_and_free(); }

   private:
    PagePlayer& owner_;
  };

  // Works on a pending seek until `deadline`: true once it has landed.
  bool seek_until(double deadline);
  void land();
  bool pass(double now);

  PageStates& page_states_;
  SteadyClock live_clock_;
  CanvasDisplay display_;
  WebAudioMusic music_;
  PageDialogs dialogs_;
  CaptureClock seek_clock_{kPageFps};
  ShowClock show_clock_{*this};
  ShowMusic show_music_{*this};
  std::unique_ptr<Show> show_;
  std::unique_ptr<Scenes> scenes_;
  ShowEngine engine_;

  bool unseen_ = false;         // a seek is computing passes
  double clock_from_ = 0.0;     // the show's clock when it went live
  double live_origin_ = 0.0;    // the real clock's reading then
  int64_t seek_target_ = -1;    // the frame a pending seek puts on the canvas
  int32_t seek_row_ = -1;       // or the loop whose first pass it shows
  int64_t shown_frame_ = 0;     // the frame of the clock on the canvas
  bool landed_ = false;         // a seek has landed, its pass not yet made
  bool paused_ = false;
  double due_ = -1.0;           // when the next pass is due; < 0 at once
  double volume_ = 1.0;
  bool muted_ = false;
};

}  // namespace vesk
