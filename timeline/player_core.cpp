#include "timeline/player_core.h"

#include <algorithm>

namespace vesk {

namespace {

// The show's length, before the states have measured it: loading about 10 s,
// seven scenes of 13 s, the finale's fade-in and one round of the credits.
constexpr double kNominalLength = 368.0;  // seconds

}  // namespace

int64_t frame_of_seconds(double seconds, int32_t fps) {
  int64_t n = frame_at_seconds(seconds, fps);
  if (static_cast<double>(n) / static_cast<double>(fps) > seconds) --n;
  return std::max<int64_t>(n, 0);
}

PlayerCore::PlayerCore(Engine& engine, Show& show, StartPoint& start, UserVolume& volume)
    : engine_(engine),
      show_(show),
      start_(start),
      volume_(volume),
      fps_(start.skip_clock().fps()),
      states_(fps_) {
  engine_.when_started_up([this] { start_filling(); });
  if (engine_.started_up()) start_filling();
}

PlayerCore::~PlayerCore() { engine_.when_started_up({}); }

void PlayerCore::start_filling() {
  if (filler_ != nullptr) return;
  filler_ = std::make_unique<StateFiller>(states_, Prepared{&show_.images, engine_.scenes()});
}

bool PlayerCore::filling() {
  if (filler_ == nullptr && !engine_.started_up() && !engine_.ended()) {
    start_.skip();
    seek(engine_, start_.skip_clock(), nullptr, kStartUpPasses + 1, stop_);
  }
  return filler_ != nullptr;
}

void PlayerCore::wait_until_filled() {
  if (filling()) filler_->wait();
}

int64_t PlayerCore::first_frame() const {
  // The states begin there; the passes before it only load the pictures.
  const int64_t loading = states_.row_start(0);
  return loading >= 0 ? loading : kStartUpPasses;
}

int64_t PlayerCore::frame() const {
  if (engine_.passes() == 0) return 0;
  return frame_of_seconds(show_.frame_time, fps_);
}

int64_t PlayerCore::length() const {
  if (filler_ != nullptr && filler_->done()) return filler_->last_pass();
  return std::max(frame(), frame_at_seconds(kNominalLength, fps_));
}

PlayerStatus PlayerCore::status() const {
  PlayerStatus s;
  s.frame = frame();
  s.length = length();
  s.fps = fps_;
  s.scene = show_.scene_number;
  if (s.scene >= 0 && s.scene < kSceneCount) s.scene_name = scene_name(s.scene);
  s.volume = volume_.user_volume();
  s.muted = volume_.muted();
  return s;
}

bool PlayerCore::act(PlayerAction action) {
  const int64_t now = frame();
  const int64_t seconds = fps_;
  switch (action) {
    case PlayerAction::back: return seek_to(now - 5 * seconds);
    case PlayerAction::forward: return seek_on(std::min(now + 5 * seconds, length()));
    case PlayerAction::back_short: return seek_to(now - seconds);
    case PlayerAction::forward_short: return seek_on(std::min(now + seconds, length()));
    case PlayerAction::frame_back: return seek_to(now - 1);
    case PlayerAction::frame_forward: return seek_to(now + 1);
    case PlayerAction::previous_scene: {
      int32_t row = std::max(show_.scene_number, 0);
      const int64_t start = scene_start(row);
      const double grace = kPreviousSceneGrace * fps_;
      if (row > 0 && start >= 0 && static_cast<double>(now - start) < grace) --row;
      return seek_to_scene(row);
    }
    case PlayerAction::next_scene:
      if (show_.scene_number + 1 >= kSceneCount) return false;
      return seek_to_scene(show_.scene_number + 1);
    case PlayerAction::home: return seek_to_scene(0);
    case PlayerAction::end: return seek_to_scene(kSceneCount - 1);
    case PlayerAction::volume_up:
      volume_.set_user_volume(volume_.user_volume() + kVolumeStep);
      return false;
    case PlayerAction::volume_down:
      volume_.set_user_volume(volume_.user_volume() - kVolumeStep);
      return false;
    case PlayerAction::mute:
      volume_.set_muted(!volume_.muted());
      return false;
  }
  return false;
}

bool PlayerCore::seek_on(int64_t frame) {
  // Past the end of the credits' first round the show only goes on.
  if (frame <= this->frame()) return false;
  return seek_to(frame);
}

int64_t PlayerCore::scene_start(int32_t row) {
  // The filler meets every loop's start long before a person could ask.
  int64_t start = states_.row_start(row);
  if (start < 0 && !filling()) return -1;
  while (start < 0) {
    const int64_t reached = states_.wait_for(-1);
    if (filler_->done()) break;
    states_.wait_for(reached + 1);
    start = states_.row_start(row);
  }
  return start;
}

bool PlayerCore::seek_to(int64_t frame) {
  frame = std::max(frame, first_frame());
  // The filler computes the same passes as fast as this thread would: while
  // it is ahead of the show, or the frame lies behind the show, its states
  // serve best.
  if (filling()) {
    const int64_t reached = states_.wait_for(-1);
    if (frame < engine_.passes() || reached > engine_.passes()) states_.wait_for(frame);
  }
  start_.skip();
  return go_live_drawn(seek(engine_, start_.skip_clock(), &states_, frame, stop_));
}

bool PlayerCore::seek_to_scene(int32_t row) {
  const int64_t start = scene_start(row);
  if (start >= 0) return seek_to(start);
  start_.skip();
  return go_live_drawn(seek_to_row(engine_, start_.skip_clock(), &states_, row, stop_));
}

bool PlayerCore::go_live_drawn(bool found) {
  if (!found || show_.stop_requested()) {
    start_.go_live();
    return false;
  }
  // A state restored says where the music is; the frame's own pass may start
  // it. Live from the frame on: it reads the frame's time on the live clock,
  // exactly so while paused, and the music plays from there.
  start_.place_music(engine_.music_start_pass(), nearest(show_.music_volume));
  if (!start_.go_live()) return false;
  return engine_.step();
}

}  // namespace vesk
