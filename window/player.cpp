/*
 * Gives a show's window its player controls: keys for full screen, pause and quit, a pointer
 * hidden in full screen, and a title with the name, the pause or the frame rate. attach() must
 * come first, since title, rate and full screen do nothing without a window. Pausing takes two
 * steps: take_key() only flips paused_, and begin_pause() and end_pause() then carry it out,
 * keeping holding_, the hook and the title in step. While holding_ is set, window changes raise
 * redraw_ for take_redraw() to collect, because no pass is there to repaint.
 */
#include "window/player.h"

#include <cstdio>
#include <ctime>
#include <string_view>

namespace vesk {

namespace {

// Processor seconds the calling thread has used; where a system cannot tell
// the thread's, the whole program's.
double thread_seconds() {
#if defined(CLOCK_THREAD_CPUTIME_ID)
  timespec t{};
  // Only the difference between two readings means anything, and both have to come from the same
  // thread.
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) == 0) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
  }
#endif
  // Also reached when clock_gettime() fails.
  return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

}  // namespace

PlayerKey player_key_for(const SDL_Keysym& key) {
  // These masks cover the left and right keys alike; Shift and the lock keys are not looked at.
  const bool alt = (key.mod & KMOD_ALT) != 0;
  const bool ctrl = (key.mod & KMOD_CTRL) != 0;
  const bool logo = (key.mod & KMOD_GUI) != 0;
  switch (key.sym) {
    case SDLK_F11:
      return PlayerKey::full_screen;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      // Enter without Alt gives none, so take_key() leaves it to its caller.
      return alt && !ctrl && !logo ? PlayerKey::full_screen : PlayerKey::none;
    case SDLK_SPACE:
    case SDLK_p:
      return alt || ctrl || logo ? PlayerKey::none : PlayerKey::pause;
    case SDLK_q:
      // Ctrl is let through here, unlike for pause: Q and Ctrl+Q both quit.
      return alt || logo ? PlayerKey::none : PlayerKey::quit;
    default:
      return PlayerKey::none;
  }
}

void describe_rate(char* out, size_t size, double frames_per_second, double ms_each,
                   const char* path) {
  const std::string_view way = path;
  const std::string_view texture = "texture (";
  char drawn[80];
  if (way == "surface") {
    std::snprintf(drawn, sizeof drawn, "drawn without a graphics processor");
  } else if (way == "texture (software)") {
    // Tested before the general texture case, which would otherwise credit a graphics processor.
    std::snprintf(drawn, sizeof drawn, "drawn without a graphics processor, by SDL's renderer");
  } else if (way.substr(0, texture.size()) == texture && way.back() == ')') {
    // "texture (opengl)" has 16 characters; less the 9 of the prefix and the closing bracket, the
    // 6 of "opengl" remain. The view does not end in a null, so its length is passed to snprintf
    // as a precision.
    const std::string_view renderer = way.substr(texture.size(), way.size() - texture.size() - 1);
    std::snprintf(drawn, sizeof drawn, "scaled by the graphics processor (%.*s)",
                  static_cast<int>(renderer.size()), renderer.data());
  } else {
    std::snprintf(drawn, sizeof drawn, "%s", path);
  }
  std::snprintf(out, size, "%.0f frames/s, %.1f ms each, %s", frames_per_second, ms_each, drawn);
}

void Player::attach(SDL_Window* window, const char* name, SDL_Point windowed, const char* path) {
  window_ = window;
  name_ = name;
  path_ = path;
  // The argument is a size, x the width and y the height. The centred position serves a show that
  // opens full screen, until set_full_screen() records a real one.
  windowed_ = {SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, windowed.x, windowed.y};
  paused_ = false;
  holding_ = false;
  redraw_ = false;
  rate_[0] = '\0';
  // A zero time means that no count is running; count_pass() starts one at its next call.
  counting_since_ = {};
  SDL_ShowCursor(full_screen() ? SDL_DISABLE : SDL_ENABLE);
}

void Player::detach() {
  window_ = nullptr;
  paused_ = false;
  holding_ = false;
}

bool Player::take_key(const SDL_KeyboardEvent& key, Display& display) {
  // While paused no pass runs to read Escape from the key ring, and the
  // finale would not heed it in its first seconds: it asks for a stop, which
  // every loop honours.
  if (paused_ && key.keysym.sym == SDLK_ESCAPE) {
    display.request_stop();
    return true;
  }
  const PlayerKey what = player_key_for(key.keysym);
  if (what == PlayerKey::none) return false;
  // Reported as taken all the same, so that repeats are not handled elsewhere as fresh keys.
  if (key.repeat != 0) return true;  // a key held down acts once
  switch (what) {
    case PlayerKey::full_screen:
      set_full_screen(!full_screen());
      break;
    case PlayerKey::pause:
      // A second press before begin_pause() runs simply takes the request back.
      paused_ = !paused_;
      break;
    case PlayerKey::quit:
      display.request_stop();
      break;
    case PlayerKey::none:
      break;
  }
  return true;
}

void Player::window_event(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
      // Running, the next present draws anyway.
      if (holding_) redraw_ = true;
      break;
    default:
      break;
  }
}

bool Player::full_screen() const {
  // SDL_WINDOW_FULLSCREEN_DESKTOP contains this bit, so both kinds of full screen count. SDL is
  // asked each time, so there is no copy of the state to go stale.
  return window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

void Player::set_full_screen(bool on) {
  if (window_ == nullptr || on == full_screen()) return;
  // Taken before the switch, so that both branches judge the window as it was.
  const bool maximized = (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0;
  if (on) {
    // Come back to the window as it is now; a maximised one the window
    // manager restores by itself.
    if (!maximized) {
      SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
      SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    }
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else {
    SDL_SetWindowFullscreen(window_, 0);
    // A show that opened full screen opened without a frame.
    SDL_SetWindowBordered(window_, SDL_TRUE);
    if (!maximized) {
      // Size before position: SDL works out a centred position from the window's current size.
      SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
      SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    }
  }
  // The pointer is hidden over the picture only when the picture is all there is.
  SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);
  if (holding_) redraw_ = true;
}

void Player::begin_pause() {
  // paused_ has to be set already, as take_key() does, for show_title() to write the paused title.
  holding_ = true;
  if (pause_hook_) pause_hook_(true);
  show_title();
}

void Player::end_pause() {
  const bool held = holding_;
  holding_ = false;
  paused_ = false;
  redraw_ = false;
  // If begin_pause() never ran, the hook heard of no pause and must not hear of its end.
  if (!held) return;
  if (pause_hook_) pause_hook_(false);
  // The paused time is no pass's.
  counting_since_ = {};
  show_title();
}

bool Player::take_redraw() {
  // Each request is handed over once; a later window event raises it anew.
  const bool wanted = redraw_;
  redraw_ = false;
  return wanted;
}

void Player::count_pass() {
  if (!show_fps_ || window_ == nullptr) return;
  const Time now = std::chrono::steady_clock::now();
  const double busy = thread_seconds();
  // The first call only marks the start, as no whole pass has been timed yet.
  if (counting_since_ == Time{}) {
    counting_since_ = now;
    busy_since_ = busy;
    passes_ = 0;
    return;
  }
  ++passes_;
  const std::chrono::duration<double> elapsed = now - counting_since_;
  if (elapsed.count() < 1.0) return;
  // passes_ is at least 1 here, so the division holds. 51 passes in 1.02 s with 0.204 s of
  // processor time read as 50 frames/s, 4.0 ms each: the second figure is work done, not the time
  // between frames.
  describe_rate(rate_, sizeof rate_, passes_ / elapsed.count(),
                (busy - busy_since_) * 1000.0 / passes_, path_.c_str());
  counting_since_ = now;
  busy_since_ = busy;
  passes_ = 0;
  show_title();
}

void Player::show_title() {
  if (window_ == nullptr) return;
  char title[192];
  // The pause takes precedence over the rate. rate_ is empty from attach() until a first full
  // second has been counted, so the bare name shows until then; snprintf cuts a title that is too
  // long.
  if (paused_) {
    std::snprintf(title, sizeof title, "%s (paused)", name_.c_str());
  } else if (show_fps_ && rate_[0] != '\0') {
    std::snprintf(title, sizeof title, "%s - %s", name_.c_str(), rate_);
  } else {
    std::snprintf(title, sizeof title, "%s", name_.c_str());
  }
  SDL_SetWindowTitle(window_, title);
}

}  // namespace vesk
