/*
 * Runs the show unseen and unheard up to a chosen point, then continues it on the live clock,
 * display and music. While skipping, time comes from skip_clock_, and the window, music position
 * and volume asked for are only noted; go_live acts on those notes. In the other modes these calls
 * go straight to the live services.
 */
#include "base/start_point.h"

#include "base/show.h"

namespace vesk {

StartPoint::StartPoint(int32_t fps, Clock& live_clock, Display& live_display, Music& live_music)
    : skip_clock_(fps),
      live_clock_(live_clock),
      live_display_(live_display),
      live_music_(live_music) {}

void StartPoint::skip() { mode_ = Mode::skipping; }

// A negative start_frame means that no music is playing; a negative volume makes go_live leave the
// engine's volume alone.
void StartPoint::place_music(int64_t start_frame, int32_t volume) {
  music_started_ = start_frame >= 0;
  music_from_ = 0.0;
  music_start_frame_ = start_frame;
  music_volume_ = volume;
}

bool StartPoint::go_live() {
  if (mode_ != Mode::skipping) return true;
  mode_ = Mode::live;
  live_frame_ = skip_clock_.presents();
  start_seconds_ = skip_clock_.seconds();
  // A window still open from earlier live play is kept, not opened a second time.
  if (opened_ && !live_open_) {
    if (live_display_.open(name_, width_, height_) == 0) {
      open_failed_ = true;
      // No window to play in: the show ends as soon as it can.
      display_.request_stop();
      return false;
    }
    live_open_ = true;
  }
  // The volume goes first, so that the music's first samples already play at it.
  if (music_volume_ >= 0) live_music_.set_volume(music_volume_);
  if (music_started_) {
    // Music begun at frame 120 and going live at frame 720 has played 600 / 60 = 10 s at 60 fps,
    // on top of the offset it was started from.
    const double played = static_cast<double>(live_frame_ - music_start_frame_) /
                          static_cast<double>(skip_clock_.fps());
    live_music_.start_from(music_from_ + played);
    live_music_started_ = true;
  } else if (live_music_started_) {
    // A seek back to before the music's start.
    live_music_.stop();
    live_music_started_ = false;
  }
  // Read last, so the time spent opening the window and starting the music does not count as show
  // time: the clock resumes exactly at start_seconds_.
  live_origin_ = live_clock_.seconds();
  return true;
}

double StartPoint::SkipClock::seconds() {
  StartPoint& p = owner_;
  switch (p.mode_) {
    case Mode::passthrough: return p.live_clock_.seconds();
    case Mode::skipping: return p.skip_clock_.seconds();
    case Mode::live: break;
  }
  return p.start_seconds_ + (p.live_clock_.seconds() - p.live_origin_);
}

int32_t StartPoint::SkipDisplay::open(const char* name, int32_t width, int32_t height) {
  StartPoint& p = owner_;
  p.name_ = name;
  p.width_ = width;
  p.height_ = height;
  p.opened_ = true;
  // Nothing is shown before the point: the window opens there.
  if (p.mode_ == Mode::skipping) return 1;
  const int32_t opened = p.live_display_.open(name, width, height);
  p.live_open_ = opened != 0;
  return opened;
}

int32_t StartPoint::SkipDisplay::present(const uint32_t* pixels) {
  StartPoint& p = owner_;
  if (p.mode_ == Mode::skipping) return 1;
  // The show reads keys and stop requests from this wrapper, so what the live display collected is
  // moved over after each present.
  const int32_t shown = p.live_display_.present(pixels);
  while (!p.live_display_.key_ring().empty()) key_ring_.put(p.live_display_.key_ring().get());
  if (p.live_display_.stop_requested()) request_stop();
  return shown;
}

void StartPoint::SkipDisplay::close() {
  StartPoint& p = owner_;
  if (p.mode_ != Mode::skipping) {
    p.live_display_.close();
    p.live_open_ = false;
  }
  p.opened_ = false;
}

MusicFailure StartPoint::SkipMusic::prepare() { return owner_.live_music_.prepare(); }

void StartPoint::SkipMusic::start_from(double seconds) {
  StartPoint& p = owner_;
  if (p.mode_ != Mode::skipping) {
    p.live_music_.start_from(seconds);
    p.live_music_started_ = true;
    return;
  }
  p.music_started_ = true;
  p.music_from_ = seconds;
  p.music_start_frame_ = p.skip_clock_.presents();
}

void StartPoint::SkipMusic::stop() {
  StartPoint& p = owner_;
  if (p.mode_ != Mode::skipping) {
    p.live_music_.stop();
    p.live_music_started_ = false;
    return;
  }
  p.music_started_ = false;
}

void StartPoint::SkipMusic::set_volume(int32_t volume) {
  StartPoint& p = owner_;
  if (p.mode_ != Mode::skipping) {
    p.live_music_.set_volume(volume);
    return;
  }
  p.music_volume_ = volume;
}

// Goes through even while skipping, because prepare did too and the real engine has to be
// released.
void StartPoint::SkipMusic::stop_and_free() {
  StartPoint& p = owner_;
  p.music_started_ = false;
  p.live_music_started_ = false;
  p.live_music_.stop_and_free();
}

}  // namespace vesk
