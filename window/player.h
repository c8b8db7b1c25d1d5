#pragma once
// The window as people expect a player to behave, beside the show's own key
// handling: full screen on and off, pause and resume, quit, and a title that
// says which. The player's keys never reach the show's key ring, so what the
// show does with its keys is unchanged.

#include <SDL.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "base/display.h"

namespace vesk {

enum class PlayerKey { none, full_screen, pause, quit };

// What a key press means to the player, or none when it is the show's:
// F11 and Alt+Enter switch full screen, Space and P pause, Q (also with Ctrl)
// quits. Other combinations with Ctrl, Alt or the logo key are left alone.
PlayerKey player_key_for(const SDL_Keysym& key);

// The title's measure in plain words, such as "60 frames/s, 0.6 ms each,
// drawn without a graphics processor". `path` is the window's own name for how
// the picture reaches the screen: "surface", or "texture (RENDERER)".
void describe_rate(char* out, size_t size, double frames_per_second, double ms_each,
                   const char* path);

class Player {
 public:
  using Time = std::chrono::steady_clock::time_point;

  // Called with true as a pause begins and false as it ends: whatever keeps
  // time besides the picture (the clock, the music) stops and goes on with it.
  void set_pause_hook(std::function<void(bool paused)> hook) { pause_hook_ = std::move(hook); }
  void set_show_fps(bool show) { show_fps_ = show; }

  // Takes over the window that open made. `windowed` is the size the window
  // gets when it leaves full screen for the first time; `path` names how the
  // picture reaches the screen, for the title.
  void attach(SDL_Window* window, const char* name, SDL_Point windowed, const char* path);
  void detach();

  // A key press that arrived with the focus. True when it was the player's:
  // it then goes no further. Q, and Escape while paused, ask `display` to stop.
  bool take_key(const SDL_KeyboardEvent& key, Display& display);
  // Keeps track of what needs the held picture shown again.
  void window_event(const SDL_WindowEvent& event);

  bool full_screen() const;
  void set_full_screen(bool on);

  // A pause was asked for and begins once the present's frame is shown.
  bool pause_wanted() const { return paused_ && !holding_; }
  // True from the key that pauses to the key that resumes.
  bool paused() const { return paused_; }
  // Stops the clock and the music (through the hook); the title says so.
  void begin_pause();
  // Lets them go on; a pause that ended by a stop request ends here too.
  void end_pause();
  // True once after something covered or resized the window while paused.
  bool take_redraw();

  // A pass was shown; once a second the title shows the frames per second
  // and the processor time each took on the show's thread (drawing,
  // conversion, upload, handing over to the screen; waiting for the pace or
  // the vertical blank costs none).
  void count_pass();

 private:
  void show_title();

  SDL_Window* window_ = nullptr;
  std::string name_;
  std::string path_;
  SDL_Rect windowed_{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 0, 0};
  std::function<void(bool)> pause_hook_;
  bool paused_ = false;
  bool holding_ = false;
  bool redraw_ = false;

  bool show_fps_ = false;
  Time counting_since_{};
  double busy_since_ = 0.0;  // the thread's processor seconds then
  int32_t passes_ = 0;
  char rate_[128] = "";  // "60 frames/s, 3.1 ms each, ..." or empty
};

}  // namespace vesk
