#include "app/web_player.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdio>

#include "base/numeric.h"
#include "base/resources.h"

namespace vesk {

namespace {

constexpr double kPeriod = 1000.0 / kPageFps;  // ms between two passes
// An animation frame this much before a pass is due makes it: the browser's
// frames come a little early or late, and waiting for the next would
// drop a pass.
constexpr double kEarly = 4.0;
// A show more than this late starts a new schedule instead of rushing.
constexpr double kMostLate = 4 * kPeriod;
// The time a seek may take from one animation frame, in ms: the page stays
// alive while a long one (a start far into the show) goes on.
constexpr double kSeekSlice = 50.0;

}  // namespace

PageStates::PageStates() {
  // A module that does not load is told when the show prepares its music.
  tape_.load(find_resource(kMusicResource));
}

void PageStates::fill_until(double deadline, bool tape_first) {
  const TimeBudget budget{emscripten_get_now, deadline};
  const auto tape_block = [this] {
    if (!tape_.loaded() || tape_.complete()) return false;
    tape_.fill(SongTape::kBlock);
    return true;
  };
  if (tape_first) {
    while (!budget.spent() && tape_block()) {
    }
  }
  const auto spent = [&] { return budget.spent(); };
  filling_.reach_row(kSceneCount - 1, spent);
  while (!done() && !spent()) {
    filling_.progress();
    tape_block();
  }
}

PagePlayer::PagePlayer(PageStates& states)
    : music_(find_resource(kMusicResource), states.tape()),
      waiting_(music_, live_clock_, [this](double seconds) { return music_.tape_reaches(seconds); }),
      show_(std::make_unique<Show>(Platform{start_.display(), start_.clock(), start_.music(), dialogs_})),
      scenes_(std::make_unique<Scenes>()),
      engine_(*show_, *scenes_),
      core_(engine_, *show_, start_, volume_, states.filling()) {
  music_.keep_in_step_with(live_clock_);
  // A key press must not wait: seeks land in the animation frames.
  core_.land_in_act(false);
}

PagePlayer::~PagePlayer() {
  if (!engine_.ended()) shut_down(*show_);
  display_.close();
}

void PagePlayer::set_paused(bool paused) {
  if (paused == paused_ || engine_.ended()) return;
  paused_ = paused;
  if (paused) {
    live_clock_.pause();
  } else {
    live_clock_.resume();
    due_ = -1.0;
  }
  music_.set_paused(paused);
}

void PagePlayer::set_volume(double volume) {
  volume_.set_user_volume(nearest(std::clamp(volume, 0.0, 1.0) * 100.0));
}

void PagePlayer::set_muted(bool muted) { volume_.set_muted(muted); }

bool PagePlayer::pass(double now) {
  if (due_ < 0.0 || now > due_ + kMostLate) {
    due_ = now + kPeriod;
  } else {
    due_ += kPeriod;
  }
  if (!engine_.step()) return false;
  show_->present();
  return true;
}

bool PagePlayer::animation_frame(double now) {
  if (engine_.ended()) return false;
  if (core_.seeking()) {
    // Silence until the seek lands, rather than the music of the old place.
    if (!was_seeking_) volume_.stop();
    was_seeking_ = true;
    const SeekProgress progress = core_.work({emscripten_get_now, now + kSeekSlice});
    if (progress == SeekProgress::going) return true;
    was_seeking_ = false;
    if (progress != SeekProgress::landed) return !engine_.ended();
    // The frame landed on is drawn: it is this animation frame's pass, also
    // while paused.
    due_ = now + kPeriod;
    show_->present();
    return true;
  }
  waiting_.catch_up();
  if (paused_) return true;
  if (due_ >= 0.0 && now < due_ - kEarly) return true;
  return pass(now);
}

std::string PagePlayer::state_json() const {
  const PlayerStatus s = core_.status();
  const std::string_view scene = scene_name(std::clamp(s.scene, 0, kSceneCount - 1));
  char text[320];
  std::snprintf(text, sizeof text,
                "{\"frame\":%lld,\"length\":%lld,\"fps\":%d,\"scene\":\"%.*s\",\"paused\":%s,"
                "\"volume\":%.17g,\"muted\":%s,\"ended\":%s,\"status\":%d,\"seeking\":%s}",
                static_cast<long long>(s.frame),
                static_cast<long long>(core_.length_known() ? s.length : 0), kPageFps,
                static_cast<int>(scene.size()), scene.data(), paused_ ? "true" : "false",
                s.volume / 100.0, s.muted ? "true" : "false", ended() ? "true" : "false",
                status(), core_.seeking() ? "true" : "false");
  return text;
}

}  // namespace vesk
