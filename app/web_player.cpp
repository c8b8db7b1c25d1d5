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

void PageStates::fill_until(double deadline) {
  while (!fill_.done() && emscripten_get_now() < deadline) fill_.advance();
}

double PagePlayer::ShowClock::seconds() {
  PagePlayer& p = owner_;
  if (p.unseen_) return p.seek_clock_.seconds();
  return p.clock_from_ + (p.live_clock_.seconds() - p.live_origin_);
}

void PagePlayer::ShowMusic::start_from(double seconds) {
  if (!owner_.unseen_) owner_.music_.start_from(seconds);
}

void PagePlayer::ShowMusic::stop() {
  if (!owner_.unseen_) owner_.music_.stop();
}

void PagePlayer::ShowMusic::set_volume(int32_t volume) {
  if (!owner_.unseen_) owner_.music_.set_volume(volume);
}

PagePlayer::PagePlayer(PageStates& states)
    : page_states_(states),
      music_(find_resource(kMusicResource)),
      show_(std::make_unique<Show>(Platform{display_, show_clock_, show_music_, dialogs_})),
      scenes_(std::make_unique<Scenes>()),
      engine_(*show_, *scenes_) {
  music_.keep_in_step_with(live_clock_);
}

PagePlayer::~PagePlayer() {
  if (!engine_.ended()) shut_down(*show_);
  display_.close();
}

void PagePlayer::start_at_row(int32_t row) {
  seek_target_ = -1;
  seek_row_ = row;
}

void PagePlayer::request_seek(int64_t frame) {
  if (engine_.ended()) return;
  seek_row_ = -1;
  seek_target_ = std::max<int64_t>(0, frame);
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
  volume_ = std::clamp(volume, 0.0, 1.0);
  music_.set_user_gain(muted_ ? 0.0f : static_cast<float>(volume_));
}

void PagePlayer::set_muted(bool muted) {
  muted_ = muted;
  set_volume(volume_);
}

bool PagePlayer::seek_until(double deadline) {
  StateFill& fill = page_states_.fill();
  const auto in_time = [deadline] { return emscripten_get_now() < deadline; };
  if (seek_row_ >= 0) {
    // Where the loop begins is known once the fill has got there.
    while (fill.row_start(seek_row_) < 0 && !fill.done() && in_time()) fill.advance();
    if (fill.row_start(seek_row_) < 0 && !fill.done()) return false;
    seek_target_ = fill.row_start(seek_row_) >= 0 ? fill.row_start(seek_row_) : fill.last_pass();
    seek_row_ = -1;
  }
  // The states first: the seek then computes at most an interval unseen.
  while (!fill.done() && fill.last_pass() + kStateInterval <= seek_target_ && in_time()) {
    fill.advance();
  }
  if (!fill.done() && fill.last_pass() + kStateInterval <= seek_target_) return false;
  if (fill.done()) seek_target_ = std::min(seek_target_, fill.last_pass());
  // The passes of start-up are never kept: an engine past them goes no
  // further back than the first state.
  const int64_t first = page_states_.states().first_pass();
  if (seek_target_ < engine_.passes() && first >= 0) seek_target_ = std::max(seek_target_, first);
  if (!unseen_) {
    // Silence until the seek lands, rather than the music of the old place.
    music_.stop();
    unseen_ = true;
  }
  const bool going = seek(engine_, seek_clock_, &page_states_.states(), seek_target_,
                          [&] { return !in_time(); });
  if (!going) return true;
  if (engine_.passes() < seek_target_) return false;
  // The music's tape as far as the music plays from there, so that picture
  // and music start together.
  const int64_t from = engine_.music_start_pass();
  if (from >= 0 && engine_.passes() >= from) {
    const double seconds = static_cast<double>(engine_.passes() - from) / kPageFps;
    music_.fill_tape_until(seconds, deadline);
    if (!music_.tape_reaches(seconds)) return false;
  }
  return true;
}

void PagePlayer::land() {
  seek_clock_.set_presents(engine_.passes());
  unseen_ = false;
  shown_frame_ = seek_target_;
  seek_target_ = -1;
  // The music as a continuous run has it at this pass.
  const int64_t from = engine_.music_start_pass();
  if (from >= 0 && engine_.passes() >= from) {
    show_->set_volume(show_->music_volume);
    music_.start_from(static_cast<double>(engine_.passes() - from) / kPageFps);
  } else {
    music_.stop();
  }
  clock_from_ = seek_clock_.seconds();
  landed_ = true;
  due_ = -1.0;
}

bool PagePlayer::pass(double now) {
  if (due_ < 0.0 || now > due_ + kMostLate) {
    due_ = now + kPeriod;
  } else {
    due_ += kPeriod;
  }
  // The first pass after a seek reads the very time of its frame.
  if (landed_) {
    live_origin_ = live_clock_.seconds();
    landed_ = false;
  }
  if (!engine_.step()) return false;
  show_->present();
  shown_frame_ = static_cast<int64_t>(nearest(show_->frame_time * kPageFps));
  return true;
}

bool PagePlayer::animation_frame(double now) {
  if (engine_.ended()) return false;
  if (seeking()) {
    if (!seek_until(now + kSeekSlice)) return true;
    land();
    if (engine_.ended()) return false;
    // A seek while paused shows the new picture and stays paused.
    if (paused_) return pass(now);
  }
  if (paused_) return true;
  if (due_ >= 0.0 && now < due_ - kEarly) return true;
  return pass(now);
}

void PagePlayer::fill_idle(double deadline) { music_.fill_tape_until(-1.0, deadline); }

int64_t PagePlayer::frame() const {
  if (seek_target_ >= 0) return seek_target_;
  if (seek_row_ >= 0) {
    const int64_t start = page_states_.fill().row_start(seek_row_);
    if (start >= 0) return start;
  }
  return shown_frame_;
}

int32_t PagePlayer::row() const {
  if (seek_row_ >= 0) return seek_row_;
  return std::clamp(engine_.row(), 0, kSceneCount - 1);
}

std::string PagePlayer::state_json() const {
  const StateFill& fill = page_states_.fill();
  char text[320];
  std::snprintf(text, sizeof text,
                "{\"frame\":%lld,\"length\":%lld,\"fps\":%d,\"scene\":\"%.*s\",\"paused\":%s,"
                "\"volume\":%.17g,\"muted\":%s,\"ended\":%s,\"status\":%d,\"seeking\":%s}",
                static_cast<long long>(frame()),
                static_cast<long long>(fill.done() ? fill.last_pass() : 0), kPageFps,
                static_cast<int>(scene_name(row()).size()), scene_name(row()).data(),
                paused_ ? "true" : "false", volume_, muted_ ? "true" : "false",
                ended() ? "true" : "false", status(), seeking() ? "true" : "false");
  return text;
}

}  // namespace vesk
