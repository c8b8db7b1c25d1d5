#pragma once
// The pass that every loop of the show makes: read the clock, draw, step the
// fade and the phase, present, test the key read last pass, read the next one.

#include <cstdint>
#include <utility>

#include "base/show.h"

namespace vesk {

inline constexpr int32_t kFadeTime = 3000;  // ms of a scene's fade-in and fade-out
inline constexpr int32_t kFadeStep = 8;     // fade level added per pass

// Steps 4 to 6 of every pass but the finale's: present, then Escape (read in
// the previous pass) or a stop request ends the loop and the show.
inline bool end_pass(Show& show) {
  show.present();
  const bool end = show.escape_read() || show.stop_requested();
  if (end) show.quit_flag = 3;
  show.read_key_string();
  return end;
}

enum class SceneStart { fade_in, hold };

// A scene's loop: fade in for 3000 ms (unless it starts at the hold), hold
// until `duration` ms after entry (the fade-in counts towards it), fade out for
// 3000 ms.
template <class Draw>
void run_scene(Show& show, int32_t duration, SceneStart start, Draw&& draw) {
  enum { fade_in = 1, hold = 2, fade_out = 3, final = 4 };
  int32_t state = start == SceneStart::fade_in ? fade_in : hold;
  show.phase_start_time = show.clock_milliseconds();
  show.scene_duration = duration;
  if (state == fade_in) show.fade_level = 0;
  while (state != final) {
    show.frame_time = show.clock_seconds();
    draw();
    const double now = show.now();
    switch (state) {
      case fade_in:
        show.fade_level += kFadeStep;
        show.frame.limiting_fade_pass(show.fade_level);
        if (now >= show.phase_start_time + kFadeTime) state = hold;
        break;
      case hold:
        if (now >= show.phase_start_time + show.scene_duration) {
          show.phase_start_time = now;
          show.fade_level = 0;
          state = fade_out;
        }
        break;
      case fade_out:
        show.fade_level += kFadeStep;
        show.frame.darkening_fade_pass(show.fade_level);
        if (now >= show.phase_start_time + kFadeTime) state = final;
        break;
    }
    if (end_pass(show)) state = final;
  }
}

// A timed scene fades in, holds and fades out.
template <class Draw>
void run_timed_scene(Show& show, int32_t duration, Draw&& draw) {
  run_scene(show, duration, SceneStart::fade_in, std::forward<Draw>(draw));
}

// The first scene builds its picture up itself: no fade-in, a hold from entry
// until `duration` ms, then the 3000 ms fade-out.
template <class Draw>
void run_first_scene(Show& show, int32_t duration, Draw&& draw) {
  run_scene(show, duration, SceneStart::hold, std::forward<Draw>(draw));
}

}  // namespace vesk
