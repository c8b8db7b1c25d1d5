#include "timeline/player_core.h"

#include <algorithm>
#include <limits>

namespace vesk {

namespace {

// The show's length, before the states have measured it: loading about 10 s,
// seven scenes of 13 s, the finale's fade-in and one round of the credits.
constexpr double kNominalLength = 368.0;  // seconds

// A budget spent before it begins: a look that computes nothing.
constexpr TimeBudget kNoTime{[] { return 0.0; }, 0.0};

}  // namespace

int64_t frame_of_seconds(double seconds, int32_t fps) {
  int64_t n = frame_at_seconds(seconds, fps);
  if (static_cast<double>(n) / static_cast<double>(fps) > seconds) --n;
  return std::max<int64_t>(n, 0);
}

PlayerCore::PlayerCore(Engine& engine, Show& show, StartPoint& start, UserVolume& volume,
                       StateFilling& filling)
    : engine_(engine),
      show_(show),
      start_(start),
      volume_(volume),
      fps_(start.skip_clock().fps()),
      filling_(filling) {
  watch_start_up();
}

PlayerCore::PlayerCore(Engine& engine, Show& show, StartPoint& start, UserVolume& volume)
    : engine_(engine),
      show_(show),
      start_(start),
      volume_(volume),
      fps_(start.skip_clock().fps()),
      own_filling_(std::make_unique<ThreadFilling>(fps_)),
      filling_(*own_filling_) {
  watch_start_up();
}

PlayerCore::~PlayerCore() { engine_.when_started_up({}); }

void PlayerCore::watch_start_up() {
  const auto begin = [this] {
    filling_.begin(Prepared{&show_.images, engine_.scenes()});
    if (after_start_up_) after_start_up_();
  };
  engine_.when_started_up(begin);
  if (engine_.started_up()) begin();
}

void PlayerCore::when_started_up(std::function<void()> call) {
  after_start_up_ = std::move(call);
  if (engine_.started_up() && after_start_up_) after_start_up_();
}

bool PlayerCore::start_up_unseen(const TimeBudget& budget) {
  if (!filling_.begun() && !engine_.started_up() && !engine_.ended()) {
    start_.skip();
    seek(engine_, start_.skip_clock(), nullptr, kStartUpPasses + 1, [&] { return halt(budget); });
  }
  return filling_.begun();
}

void PlayerCore::wait_until_filled() {
  if (start_up_unseen({})) filling_.reach(std::numeric_limits<int64_t>::max(), [] { return false; });
}

int64_t PlayerCore::first_frame() const {
  // The states begin there; the passes before it only load the pictures.
  const int64_t loading = scene_start(0);
  return loading >= 0 ? loading : kStartUpPasses;
}

int64_t PlayerCore::frame() const {
  if (target_frame_ >= 0) return target_frame_;
  if (target_row_ >= 0) {
    const int64_t start = scene_start(target_row_);
    return start >= 0 ? start : shown_frame_;
  }
  if (engine_.passes() == 0) return 0;
  return frame_of_seconds(show_.frame_time, fps_);
}

int32_t PlayerCore::row_at(int64_t frame) const {
  int32_t row = -1;
  for (int32_t r = 0; r < kSceneCount; ++r) {
    const int64_t start = scene_start(r);
    if (start < 0) return -1;
    if (start > frame) break;
    row = r;
  }
  return row;
}

int32_t PlayerCore::scene() const {
  if (target_row_ >= 0) return target_row_;
  if (target_frame_ >= 0) {
    const int32_t row = row_at(target_frame_);
    if (row >= 0) return row;
  }
  return show_.scene_number;
}

int64_t PlayerCore::length() const {
  if (filling_.done()) return filling_.last_pass();
  return std::max(frame(), frame_at_seconds(kNominalLength, fps_));
}

PlayerStatus PlayerCore::status() const {
  PlayerStatus s;
  s.frame = frame();
  s.length = length();
  s.fps = fps_;
  s.scene = scene();
  if (s.scene >= 0 && s.scene < kSceneCount) s.scene_name = scene_name(s.scene);
  s.volume = volume_.user_volume();
  s.muted = volume_.muted();
  return s;
}

TimeBudget PlayerCore::act_budget() const { return land_in_act_ ? TimeBudget{} : kNoTime; }

bool PlayerCore::act(PlayerAction action) {
  const int64_t now = frame();
  const int64_t seconds = fps_;
  switch (action) {
    case PlayerAction::back: request_seek(now - 5 * seconds); break;
    case PlayerAction::forward: return seek_on(std::min(now + 5 * seconds, length()));
    case PlayerAction::back_short: request_seek(now - seconds); break;
    case PlayerAction::forward_short: return seek_on(std::min(now + seconds, length()));
    case PlayerAction::frame_back: request_seek(now - 1); break;
    case PlayerAction::frame_forward: request_seek(now + 1); break;
    case PlayerAction::previous_scene: {
      int32_t row = std::max(scene(), 0);
      // A start not known yet is not within the grace either.
      const TimeBudget budget = act_budget();
      filling_.reach_row(row, [&] { return budget.spent(); });
      const int64_t start = scene_start(row);
      const double grace = kPreviousSceneGrace * fps_;
      if (row > 0 && start >= 0 && static_cast<double>(now - start) < grace) --row;
      request_scene(row);
      break;
    }
    case PlayerAction::next_scene:
      if (scene() + 1 >= kSceneCount) return false;
      request_scene(scene() + 1);
      break;
    case PlayerAction::home: request_scene(0); break;
    case PlayerAction::end: request_scene(kSceneCount - 1); break;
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
  return !land_in_act_ || work() == SeekProgress::landed;
}

bool PlayerCore::seek_on(int64_t frame) {
  // Past the end of the credits' first round the show only goes on.
  if (frame <= this->frame()) return false;
  request_seek(frame);
  return !land_in_act_ || work() == SeekProgress::landed;
}

void PlayerCore::request_seek(int64_t frame) {
  if (!seeking()) shown_frame_ = this->frame();
  target_row_ = -1;
  target_frame_ = std::max(frame, first_frame());
}

void PlayerCore::request_scene(int32_t row) {
  if (!seeking()) shown_frame_ = frame();
  target_frame_ = -1;
  target_row_ = std::clamp(row, 0, kSceneCount - 1);
}

bool PlayerCore::seek_to(int64_t frame) {
  request_seek(frame);
  return work() == SeekProgress::landed;
}

bool PlayerCore::seek_to_scene(int32_t row) {
  request_scene(row);
  return work() == SeekProgress::landed;
}

SeekProgress PlayerCore::work(const TimeBudget& budget) {
  if (!seeking()) return SeekProgress::none;
  // Unseen and unheard until it lands. The states come once the show has
  // started up, whose pictures and tables the filling show reads.
  start_.skip();
  if (!start_up_unseen(budget)) {
    if (engine_.ended() || show_.stop_requested() || stopped_) return land();
    return SeekProgress::going;
  }
  if (target_row_ >= 0) {
    if (!compute_to_row(budget)) return SeekProgress::going;
    // Found by the show itself, which is there now.
    if (target_row_ >= 0) return land();
  }
  if (!compute_to_frame(budget)) return SeekProgress::going;
  return land();
}

bool PlayerCore::halt(const TimeBudget& budget) {
  stopped_ = stopped_ || (stop_ && stop_());
  return stopped_ || budget.spent();
}

bool PlayerCore::give_up(const TimeBudget& budget) {
  return halt(budget) || show_.stop_requested();
}

bool PlayerCore::engine_follows() const {
  // The start-up's passes read no clock until the last, which prepares.
  return engine_.passes() <= kStartUpPasses || engine_.passes() == follows_;
}

void PlayerCore::follow_from(int64_t frame) {
  if (engine_follows() || !engine_.started_up()) return;
  if (filling_.states().restore_nearest(engine_, frame, false) >= 0) follows_ = engine_.passes();
}

bool PlayerCore::compute_to_row(const TimeBudget& budget) {
  const auto stop = [&] { return halt(budget); };
  // The states meet every loop's start, unless the show has gone further
  // than they have and the loop lies ahead of it: then it finds the start
  // itself. A stop asked for meanwhile ends the waiting: nothing will be
  // shown, and the show goes on to end by its own rules.
  const bool from_engine = engine_follows() && engine_.passes() > filling_.last_pass() &&
                           engine_.next_pass_row() < target_row_;
  if (!from_engine && !filling_.reach_row(target_row_, [&] { return give_up(budget); }) &&
      !show_.stop_requested()) {
    return false;
  }
  const int64_t start = scene_start(target_row_);
  if (start >= 0) {
    // A frame like any other from here on.
    target_frame_ = start;
    target_row_ = -1;
    return true;
  }
  const SavedStates& states = filling_.states();
  follow_from(states.last_pass_before_row(target_row_));
  // A way the show computes at once, which only a stop ends (after which
  // nothing is shown), draws only the pictures the loop's first pass builds
  // on. Worked a slice at a time, another seek may follow before it is there
  // and build on what it left.
  const bool at_once = budget.clock == nullptr;
  if (at_once) engine_.leave_out_pictures_before(target_row_);
  const bool going = seek_to_row(engine_, start_.skip_clock(), &states, target_row_, stop);
  if (at_once) engine_.leave_out_pictures_before(0);
  follows_ = engine_.passes();
  return !going || stopped_ || engine_.next_pass_row() >= target_row_;
}

bool PlayerCore::compute_to_frame(const TimeBudget& budget) {
  const auto stop = [&] { return halt(budget); };
  const int64_t frame = std::max(target_frame_, first_frame());
  target_frame_ = frame;
  // A state within an interval of the frame serves best; short of one, the
  // show itself when it is further than the states and not past the frame,
  // and has passed only on the states' clock (a seek a slice at a time).
  // Otherwise the states are taken on to there: the same passes, and kept.
  const int64_t filled = filling_.last_pass();
  const bool covered = filling_.done() || (filled >= 0 && filled + kStateInterval > frame);
  const bool show_nearer =
      engine_follows() && engine_.passes() <= frame && engine_.passes() >= filled;
  if (!covered && !show_nearer &&
      !filling_.reach(std::max<int64_t>(frame - kStateInterval + 1, 0),
                      [&] { return give_up(budget); }) &&
      !show_.stop_requested()) {
    return false;
  }
  follow_from(frame);
  const bool going = seek(engine_, start_.skip_clock(), &filling_.states(), frame, stop);
  follows_ = engine_.passes();
  return !going || stopped_ || engine_.passes() >= frame;
}

SeekProgress PlayerCore::land() {
  target_frame_ = -1;
  target_row_ = -1;
  stopped_ = false;
  // The show ended on the way, or a stop was asked for: nothing to draw.
  if (engine_.ended() || show_.stop_requested()) {
    start_.go_live();
    return SeekProgress::missed;
  }
  // A state restored says where the music is; the frame's own pass may start
  // it. Live from the frame on: it reads the frame's time on the live clock,
  // exactly so while paused, and the music plays from there.
  start_.place_music(engine_.music_start_pass(), nearest(show_.music_volume));
  if (!start_.go_live()) return SeekProgress::missed;
  return engine_.step() ? SeekProgress::landed : SeekProgress::missed;
}

}  // namespace vesk
