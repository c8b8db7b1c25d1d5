#include "timeline/engine.h"

#include <algorithm>

#include "scenes/loading_screen.h"

namespace vesk {

Engine::Engine(Show& show, std::span<const TimelineRow> rows, std::span<Scene* const> scenes,
               Scope scope)
    : show_(show), scope_(scope), rows_(rows), scenes_(scenes) {
  if (scope == Scope::loops_only) stage_ = Stage::loops;
}

bool Engine::step(SavedState* before) { return pass(before, true); }

bool Engine::step_unseen(SavedState* before) { return pass(before, false); }

bool Engine::pass(SavedState* before, bool seen) {
  if (stage_ == Stage::ended) return false;
  if (pass_open_) {
    pass_open_ = false;
    finish_pass();
  }
  if (stage_ == Stage::start_up) {
    if (start_up_step_ < kStartUpPasses) {
      if (!start_up_pass()) return false;
      ++passes_;
      return true;
    }
    show_.random.seed_random(show_.clock_milliseconds());
    if (!show_.prepare_music()) {
      // The display stays open: whoever started the show closes it.
      end(kExitFailure);
      return false;
    }
    prepare_scenes();
    show_.quit_flag = 1;
    stage_ = Stage::loops;
    if (on_started_up_) on_started_up_();
  }
  if (row_ < 0 || phase_ == Phase::final) {
    const int32_t next = row_ + 1;
    // Each loop after the first runs only while no loop before it has seen Escape.
    if (next >= static_cast<int32_t>(rows_.size()) || (next > 0 && show_.quit_flag == 3)) {
      if (scope_ == Scope::whole_show) shut_down(show_);
      end(kExitSuccess);
      return false;
    }
    enter(next);
  }
  if (before != nullptr) save(*before);
  if (seen || before != nullptr) pictures_unread_below_ = 0;

  // One pass: clock, draw, state step; the platform presents it, and the next
  // call finishes it.
  show_.frame_time = show_.clock_seconds();
  const double now = show_.now();
  Scene& scene = *scenes_[row_];
  // A picture is needed when it is seen, when this scene builds on the one
  // before, or when the next loop, which follows this pass, does: a loop
  // hands over to the next only from the last pass of its fade-out, the one
  // whose state step ends it (Escape or a stop before it ends the show).
  const bool last_pass =
      phase_ == Phase::fade_out && now >= phase_start_time_ + rows_[row_].fade_time;
  const bool next_builds_on_it = last_pass && row_ + 1 < static_cast<int32_t>(rows_.size()) &&
                                 !scenes_[row_ + 1]->repaints_every_pixel(opening(row_ + 1));
  const bool drawn = row_ >= pictures_unread_below_ &&
                     (seen || !scene.repaints_every_pixel(phase_) || next_builds_on_it);
  if (drawn) {
    scene.draw_pass(show_, phase_);
  } else {
    scene.advance_pass(show_, phase_);
  }
  state_step(now, drawn);
  scene.after_state_step(show_, phase_, now);
  pass_open_ = true;
  ++passes_;
  return true;
}

bool Engine::start_up_pass() {
  Images& images = show_.images;
  // Borrowed pictures are loaded already, and another show reads them.
  const bool load = !show_.images_borrowed();
  if (start_up_step_ == 0) {
    if (show_.display.open("Vesk", kScreenWidth, kScreenHeight) == 0) {
      end(kExitFailure);
      return false;
    }
    if (load) images.load_image(kLogoResource, 571, 107, 9);
    draw_loading_frame(show_, 0);
  } else if (load) {
    // Presenting after every load keeps the window answering meanwhile.
    load_remaining_image(images, start_up_step_ - 1);
  }
  ++start_up_step_;
  return true;
}

void Engine::prepare_scenes() {
  std::vector<int32_t> order;
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].prepare_order > 0) order.push_back(static_cast<int32_t>(i));
  }
  std::stable_sort(order.begin(), order.end(), [this](int32_t a, int32_t b) {
    return rows_[a].prepare_order < rows_[b].prepare_order;
  });
  for (const int32_t i : order) scenes_[i]->prepare(show_);
}

void Engine::enter(int32_t row) {
  row_ = row;
  show_.scene_number = row;
  phase_ = opening(row);
  phase_start_time_ = show_.clock_milliseconds();
  // Loops without a fade-in set the level when their fade-out begins; until
  // then nothing reads it.
  show_.fade_level = 0;
  scenes_[row]->enter(show_);
}

Phase Engine::opening(int32_t row) const {
  return rows_[row].opening == Opening::fade_in ? Phase::fade_in : Phase::hold;
}

void Engine::state_step(double now, bool drawn) {
  const TimelineRow& r = rows_[row_];
  FrameBuffer& frame = show_.frame;
  switch (phase_) {
    case Phase::fade_in:
      show_.fade_level += r.fade_step;
      if (drawn) frame.limiting_fade_pass(show_.fade_level);
      if (now >= phase_start_time_ + r.fade_time) phase_ = Phase::hold;
      break;
    case Phase::hold:
      switch (r.hold_end) {
        case HoldEnd::after_duration:
          if (now >= phase_start_time_ + r.duration) start_fade_out(now);
          break;
        case HoldEnd::on_escape:
          // A stop request made before the hold waits for it.
          if (show_.escape_read() || show_.stop_requested()) start_fade_out(now);
          break;
        case HoldEnd::when_scene_done:
          if (scenes_[row_]->hold_done(show_, now)) start_fade_out(now);
          break;
      }
      break;
    case Phase::fade_out:
      show_.fade_level += r.fade_step;
      if (drawn) frame.darkening_fade_pass(show_.fade_level);
      if (r.music_fade_step > 0) {
        show_.set_volume(std::max(0.0, show_.music_volume - r.music_fade_step));
      }
      if (now >= phase_start_time_ + r.fade_time) {
        phase_ = Phase::final;
        phase_start_time_ = now;
      }
      break;
    case Phase::final:
      break;
  }
}

void Engine::leave_out_pictures_before(int32_t row) {
  // The last loop up to `row` that repaints as it opens: nothing reads the
  // pictures of the loops before it.
  pictures_unread_below_ = 0;
  for (int32_t k = std::min(row, static_cast<int32_t>(rows_.size()) - 1); k >= 1; --k) {
    if (scenes_[k]->repaints_every_pixel(opening(k))) {
      pictures_unread_below_ = k;
      break;
    }
  }
}

void Engine::start_fade_out(double now) {
  phase_start_time_ = now;
  show_.fade_level = 0;
  phase_ = Phase::fade_out;
  if (rows_[row_].starts_music) {
    show_.music.start();
    music_start_pass_ = passes_;
  }
}

void Engine::finish_pass() {
  const TimelineRow& r = rows_[row_];
  // Escape read in the previous pass, or a stop request, ends the loop and
  // the show; the frame of this pass has been presented already.
  if (r.escape == EscapeRule::ends_show && (show_.escape_read() || show_.stop_requested())) {
    show_.quit_flag = 3;
    phase_ = Phase::final;
  }
  show_.read_key_string();
  if (phase_ == Phase::final && r.closes_display) show_.display.close();
}

void Engine::end(int32_t status) {
  stage_ = Stage::ended;
  status_ = status;
}

void shut_down(Show& show) {
  show.music.stop_and_free();
  show.display.close();
}

// The engine's and the show's running values, in one order for saving and
// restoring.
template <class Io, class E>
void running_values(Io& io, E& engine) {
  io.field(engine.row_);
  io.field(engine.phase_);
  io.field(engine.passes_);
  io.field(engine.phase_start_time_);
  io.field(engine.music_start_pass_);
  auto& show = engine.show_;
  io.field(show.quit_flag);
  io.field(show.fade_level);
  io.field(show.key_string);
  io.field(show.frame_time);
  io.field(show.scene_number);
  io.field(show.music_volume);
  io.field(show.ramps);
}

void Engine::save(SavedState& state) const {
  state.pass = passes_;
  state.row = row_;
  StateWriter out(state.bytes);
  running_values(out, *this);
  out.put(show_.random.state());
  for (size_t i = 0; i < scenes_.size(); ++i) {
    scenes_[i]->save(out, static_cast<int32_t>(i) == row_);
  }
  const bool with_frame = !scenes_[row_]->repaints_every_pixel(phase_);
  out.put(with_frame);
  if (with_frame) out.put_runs(show_.frame.data(), show_.frame.pixels.size());
}

void Engine::restore(const SavedState& state) {
  StateReader in(state.bytes);
  running_values(in, *this);
  uint32_t random_state = 0;
  in.get(random_state);
  show_.random.set_state(random_state);
  for (size_t i = 0; i < scenes_.size(); ++i) {
    scenes_[i]->restore(in, show_, static_cast<int32_t>(i) == row_);
  }
  bool with_frame = false;
  in.get(with_frame);
  if (with_frame) in.get_runs(show_.frame.data(), show_.frame.pixels.size());
  stage_ = Stage::loops;
  start_up_step_ = kStartUpPasses;
  pass_open_ = false;
  status_ = kExitSuccess;
}

int32_t run_to_end(Engine& engine, Show& show) {
  while (engine.step()) show.present();
  return engine.status();
}

}  // namespace vesk
