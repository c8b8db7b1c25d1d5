/*
 * Plays the closing scene as a loop over fade-in, showing and fade-out: a pass paints the floor
 * and bars, applies any fade to that picture, presents it and reads the keys. The fades end by
 * elapsed time, while their level moves one step per pass.
 */
#include "finale/credits.h"

#include <algorithm>

#include "shell/scene_loop.h"

namespace vesk {

void Finale::prepare(Show&) { floor_.prepare_floor(); }

void Finale::run(Show& show) {
  enum { fade_in = 1, showing = 2, fade_out = 3, final = 4 };
  show.fade_level = 0;
  show.phase_start_time = show.clock_milliseconds();
  int32_t state = fade_in;
  floor_.reset_floor();
  FrameBuffer& frame = show.frame;
  while (state != final) {
    show.frame_time = show.clock_seconds();
    const double now = show.now();
    if (state == showing) {
      frame.clear();
    } else {
      frame.fill_rectangle(0, 170, 640, 150, 0, 0, 0);
    }
    floor_.draw_floor(frame);
    floor_.advance_floor(show.random, now);
    floor_.draw_reflection(frame);
    // The bars come after the floor and its reflection so that they cover both.
    frame.fill_rectangle(0, 160, 640, 21, 0, 0, 0);
    frame.fill_rectangle(0, 300, 640, 21, 0, 0, 0);
    switch (state) {
      case fade_in:
        show.fade_level += kFadeStep;
        frame.limiting_fade_pass(show.fade_level);
        if (now >= show.phase_start_time + kFadeTime) state = showing;
        break;
      case showing:
        // Escape only starts the fade-out; the shell ends the show afterwards.
        if (show.escape_read()) {
          show.phase_start_time = now;
          // The fade-in left the level raised; the fade-out counts up from 0 again, starting with
          // the next pass.
          show.fade_level = 0;
          state = fade_out;
        }
        break;
      case fade_out:
        show.fade_level += kFadeStep;
        frame.darkening_fade_pass(show.fade_level);
        // Stops at silence: a volume of 1 less 1.65 gives 0, not a negative value.
        show.set_volume(std::max(0.0, show.music_volume - kMusicFadeStep));
        if (now >= show.phase_start_time + kFadeTime) {
          state = final;
          show.phase_start_time = now;
        }
        break;
    }
    // Tested after the switch, so the pass that ends the fade-in already steps the text.
    if (state == showing) text_step(show, now);
    if (show.key_string.is(kKeyTab)) floor_.new_motion_mode(show.random);
    show.present();
    show.read_key_string();
  }
  show.display.close();
}

// Not written yet: no letters fall.
void Finale::text_step(Show&, double) {}

}  // namespace vesk
