#pragma once
// The show on a real screen through SDL2: full screen on the desktop's own
// mode or in a window of any size, the 640 x 480 picture scaled up with its
// aspect kept, and the player's keys beside the show's (window/player.h).

#include <SDL.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "base/display.h"
#include "base/pacer.h"
#include "window/pixel_format.h"
#include "window/player.h"
#include "window/surface_presenter.h"

namespace vesk {

// How the picture fills a screen larger than itself.
enum class Scaling {
  nearest,  // every pixel a block, of uneven sizes at a fractional scale
  smooth,   // linear filtering between pixels
  integer,  // only whole-number scales, with a larger border
};

struct WindowSettings {
  bool fullscreen = true;
  int32_t scale = 0;  // window size in multiples of 640 x 480; 0 = the largest that fits
  int32_t fps = 60;   // presents per second; 0 = as fast as the machine goes
  int32_t format = -1;  // the texture's format: an index in kPixelFormats, -1 = the renderer's
  // Set from outside (by a signal handler) to ask the show to end; SDL's own
  // signal handlers are left out when it is given.
  const std::atomic<int>* stop_signal = nullptr;
  bool vsync = true;  // presents wait for the vertical blank (the texture path only)
  Scaling scaling = Scaling::nearest;
  bool show_fps = false;  // the passes per second in the title
  bool osd = true;        // the on-screen display after player actions and while paused
  // How the picture reaches the screen: through SDL's renderer and a streaming
  // texture (gpu), straight into the window's surface (surface), or the
  // texture where a graphics processor draws it and the surface elsewhere.
  // Smooth scaling and a --format the surface does not have need the texture.
  enum class Renderer { automatic, gpu, surface };
  Renderer renderer = Renderer::automatic;
};

// Shuts SDL down once everything made with it is gone: the last call.
void quit_sdl();

// Whether a graphics processor is likely to draw the picture, told from the
// system alone: on Linux a render node this user may open, and Mesa not told
// to draw in software; elsewhere always.
bool graphics_processor_likely();

// The SDL pixel format of one of the eight formats.
Uint32 sdl_pixel_format(int32_t format_index);
// The converter for a texture of this SDL format, or nullptr when the format
// is none of the eight. The bit count is the pixel's storage, as a screen
// mode counts it: a 15-bit format counts 16.
RowConverter converter_for(Uint32 sdl_format);

// The key code for a key press, or 0 when the press gives none (keys held
// with Alt, keys that make no single character).
KeyCode key_code_for(const SDL_Keysym& key);

class SdlDisplay final : public Display {
 public:
  explicit SdlDisplay(WindowSettings settings) : settings_(settings), pacer_(settings.fps) {
    player_.set_show_fps(settings.show_fps);
    player_.overlay().set_enabled(settings.osd);
  }
  ~SdlDisplay() override { close(); }

  // Starts SDL's video, which open() needs: the longest part of opening the
  // window, and one that needs no picture yet, so it can come first, beside
  // other work. False when it cannot start; open() then says why.
  bool start_video();
  int32_t open(const char* name, int32_t width, int32_t height) override;
  int32_t present(const uint32_t* pixels) override;
  void close() override;

  // Why the latest open failed, for the user.
  const std::string& failure() const { return failure_; }
  // False while the window cannot be seen: present then draws nothing.
  bool active() const { return active_; }
  // The full-screen switch, the pause and the title.
  Player& player() { return player_; }
  // The path the picture takes while open: "surface", or "texture" and the
  // renderer's name, such as "texture (opengl)"; "" when closed.
  const char* present_path() const { return path_.c_str(); }
  // The window while open.
  SDL_Window* window() const { return window_; }

 private:
  int32_t fail(const char* what);
  SDL_Window* create_window(Uint32 extra_flags);
  // Makes the window and says whether the picture goes to its surface; a
  // renderer already made for the texture path is kept in renderer_.
  bool choose_path(bool& surface);
  int32_t open_texture();
  void take_events();
  void keep_pace();
  // Shows the held picture once more, for a window that was covered or
  // resized while the show held still, or a new picture (`fresh`) put in the
  // frame buffer by an action while paused.
  void show_again(bool fresh);
  // The overlay's boxes for now: how many, and whether they changed.
  int32_t overlay_boxes(bool& changed);
  // The overlay drawn over the texture's picture.
  void render_overlay(int32_t count, bool changed);
  // Waits, answering the window, until the pause ends or a stop is asked for.
  void hold();

  WindowSettings settings_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  bool video_ = false;
  SDL_Window* window_ = nullptr;
  // The window as open() places it, made by create_window().
  std::string name_;
  SDL_Rect place_{};
  Uint32 flags_ = 0;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  RowConverter convert_ = nullptr;
  SurfacePresenter surface_;
  const uint32_t* held_ = nullptr;  // the frame a pause holds
  std::array<OverlayBox, 2> boxes_{};
  SDL_Texture* box_textures_[2] = {nullptr, nullptr};
  std::string path_;
  bool active_ = true;
  bool focused_ = true;
  std::string failure_;
  Pacer pacer_;
  Player player_;
};

}  // namespace vesk
