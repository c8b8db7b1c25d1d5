#include "window/surface_presenter.h"

#include <cctype>
#include <string>

namespace vesk {

int32_t pixel_format_of(Uint32 sdl_format) {
  int bits = 0;
  Uint32 red = 0, green = 0, blue = 0, alpha = 0;
  if (SDL_ISPIXELFORMAT_FOURCC(sdl_format) ||
      SDL_PixelFormatEnumToMasks(sdl_format, &bits, &red, &green, &blue, &alpha) != SDL_TRUE) {
    return -1;
  }
  return pixel_format_index(SDL_BYTESPERPIXEL(sdl_format) * 8, red, green, blue);
}

bool renderer_on_graphics_processor(const char* renderer_name, bool accelerated,
                                    const char* gl_renderer) {
  if (!accelerated) return false;
  if (renderer_name == nullptr || std::string(renderer_name).rfind("opengl", 0) != 0) return true;
  // What the OpenGL drivers that rasterise on the processor call themselves.
  if (gl_renderer == nullptr) return true;
  std::string name(gl_renderer);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* software : {"llvmpipe", "softpipe", "swrast", "software", "gdi generic",
                               "basic render"}) {
    if (name.find(software) != std::string::npos) return false;
  }
  return true;
}

bool SurfacePresenter::open(SDL_Window* window, int32_t width, int32_t height,
                            bool whole_multiples) {
  window_ = window;
  width_ = width;
  height_ = height;
  whole_multiples_ = whole_multiples;
  surface_ = nullptr;
  if (!fetch()) {
    window_ = nullptr;
    return false;
  }
  return true;
}

bool SurfacePresenter::fetch() {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return false;
  const int32_t format = pixel_format_of(surface->format->format);
  if (format < 0) {
    SDL_SetError("the window's %s is none of the eight known formats",
                 SDL_GetPixelFormatName(surface->format->format));
    return false;
  }
  format_ = format;
  picture_.prepare(format, surface->w, surface->h, width_, height_, whole_multiples_);
  // A new surface holds whatever it holds; the picture never covers the bars.
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
  picture_.clear_borders(surface->pixels, surface->pitch);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  // The bars go to the screen with the first picture.
  whole_window_ = true;
  surface_ = surface;
  return true;
}

bool SurfacePresenter::draw(const uint32_t* pixels) {
  if (window_ == nullptr) return false;
  if (surface_ == nullptr && !fetch()) return false;
  if (SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) != 0) return false;
  changed_ = picture_.draw_changes(pixels, surface_->pixels, surface_->pitch);
  if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
  return true;
}

bool SurfacePresenter::show() {
  if (surface_ == nullptr) return false;
  int result = 0;
  if (whole_window_) {
    result = SDL_UpdateWindowSurface(window_);
    whole_window_ = false;
  } else if (changed_.end > changed_.first) {
    // Only the rows that changed; a picture like the last needs nothing.
    const SDL_Rect rows{0, changed_.first, surface_->w, changed_.end - changed_.first};
    result = SDL_UpdateWindowSurfaceRects(window_, &rows, 1);
  }
  if (result != 0) {
    // Most likely the window changed size before its event arrived.
    surface_ = nullptr;
    return false;
  }
  return true;
}

void SurfacePresenter::exposed() {
  picture_.forget();
  whole_window_ = true;
}

void SurfacePresenter::close() {
  // The surface belongs to the window and goes with it.
  surface_ = nullptr;
  window_ = nullptr;
  format_ = -1;
}

}  // namespace vesk
