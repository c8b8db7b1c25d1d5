#pragma once
// The show on a real screen through SDL2: full screen on the desktop's own
// mode or in a window, the 640 x 480 picture scaled up with its aspect kept.

#include <SDL.h>

#include <cstdint>
#include <string>

#include "base/display.h"
#include "base/pacer.h"
#include "window/pixel_format.h"
#include "window/surface_presenter.h"

namespace vesk {

struct WindowSettings {
  bool fullscreen = true;
  int32_t scale = 0;  // window size in multiples of 640 x 480; 0 = the largest that fits
  int32_t fps = 60;   // presents per second; 0 = as fast as the machine goes
  int32_t format = -1;  // the texture's format: an index in kPixelFormats, -1 = the renderer's
  // How the picture reaches the screen: through SDL's renderer and a streaming
  // texture (gpu), straight into the window's surface (surface), or the
  // texture where a graphics processor draws it and the surface elsewhere.
  enum class Renderer { automatic, gpu, surface };
  Renderer renderer = Renderer::automatic;
};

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
  explicit SdlDisplay(WindowSettings settings) : settings_(settings), pacer_(settings.fps) {}
  ~SdlDisplay() override { close(); }

  int32_t open(const char* name, int32_t width, int32_t height) override;
  int32_t present(const uint32_t* pixels) override;
  void close() override;

  // Why the latest open failed, for the user.
  const std::string& failure() const { return failure_; }
  bool active() const { return active_; }
  // The path the picture takes while open: "surface", or "texture" and the
  // renderer's name, such as "texture (opengl)"; "" when closed.
  const char* present_path() const { return path_.c_str(); }

 private:
  int32_t fail(const char* what);
  SDL_Window* create_window(Uint32 extra_flags);
  // Makes the window and says whether the picture goes to its surface; a
  // renderer already made for the texture path is kept in renderer_.
  bool choose_path(bool& surface);
  int32_t open_texture();
  void take_events();
  void keep_pace();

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
  std::string path_;
  bool active_ = true;
  std::string failure_;
  Pacer pacer_;
};

}  // namespace vesk
