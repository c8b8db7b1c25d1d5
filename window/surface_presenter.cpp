/*
 * Draws the picture straight into the window's surface and sends only what changed to the screen.
 * Fetching the surface settles its pixel format and sets up the scaled picture for its size; a
 * draw then writes the changed rows, lays the overlay boxes over them and notes the span of window
 * rows touched, which the following show puts on the screen. A null surface with a window still
 * set means the surface is stale, and the next draw fetches it again.
 */
#include "window/surface_presenter.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace vesk {

int32_t pixel_format_of(Uint32 sdl_format) {
  int bits = 0;
  Uint32 red = 0, green = 0, blue = 0, alpha = 0;
  // FOURCC formats, such as the YUV ones, have no colour masks to compare.
  if (SDL_ISPIXELFORMAT_FOURCC(sdl_format) ||
      SDL_PixelFormatEnumToMasks(sdl_format, &bits, &red, &green, &blue, &alpha) != SDL_TRUE) {
    return -1;
  }
  // The width comes from whole bytes, not from bits: RGB555 reports 15 bits but takes 2 bytes, so
  // it is looked up as 16.
  return pixel_format_index(SDL_BYTESPERPIXEL(sdl_format) * 8, red, green, blue);
}

bool renderer_on_graphics_processor(const char* renderer_name, bool accelerated,
                                    const char* gl_renderer) {
  if (!accelerated) return false;
  // A prefix test, so "opengles2" goes on to the driver's name as well, while "direct3d" is
  // settled here.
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
  // Clearing the window makes is_open() false and every later draw fail early.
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
  // The screen reads the surface, not this processor: no use keeping it in
  // the caches, and writing past them costs less memory traffic.
  picture_.set_streaming(true);
  box_row_.assign(static_cast<size_t>(surface->w), 0);
  box_converted_.assign(static_cast<size_t>(surface->w) * 4, 0);
  // A new surface holds whatever it holds; the picture never covers the bars.
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
  picture_.clear_borders(surface->pixels, surface->pitch);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  // The bars go to the screen with the first picture.
  whole_window_ = true;
  // Set last, so that a failure above leaves it null and the next draw tries again.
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

bool SurfacePresenter::draw(const uint32_t* pixels, const OverlayBox* boxes, int32_t count) {
  if (count == 0) return draw(pixels);
  if (window_ == nullptr) return false;
  if (surface_ == nullptr && !fetch()) return false;
  if (SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) != 0) return false;
  changed_ = picture_.draw_changes(pixels, surface_->pixels, surface_->pitch);
  for (int32_t i = 0; i < count; ++i) draw_box(boxes[i]);
  if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
  return true;
}

// Needs the surface locked and draw_changes() already done: the box goes over the new picture and
// widens the span that call returned.
void SurfacePresenter::draw_box(const OverlayBox& box) {
  const Placement& p = picture_.placement();
  if (p.width == 0 || p.height == 0) return;
  // The position follows the exact scale, the size a whole one. A 640 x 480 picture shown at 1440
  // x 1080 is scaled 2.25 times, so box.x = 16 lands 36 pixels in, while each box pixel becomes a
  // 2 x 2 block. Below full size the quotient is 0 and is raised to 1.
  const int32_t scale = std::max(1, std::min(p.width / width_, p.height / height_));
  const int32_t left = p.x + box.x * p.width / width_;
  const int32_t top = p.y + box.y * p.height / height_;
  const int32_t right = std::min(left + box.width * scale, p.x + p.width);
  const int32_t bottom = std::min(top + box.height * scale, p.y + p.height);
  if (right <= left || bottom <= top) return;
  const int32_t bytes = kPixelFormats[format_].bytes_per_pixel();
  const RowConverter convert = fastest_converters().convert[format_];
  uint8_t* base = static_cast<uint8_t*>(surface_->pixels);
  for (int32_t y = top; y < bottom; ++y) {
    const uint32_t* source = box.pixels + ((y - top) / scale) * box.pitch;
    for (int32_t x = left; x < right; ++x) box_row_[x - left] = source[(x - left) / scale];
    convert(box_row_.data(), box_converted_.data(), right - left);
    std::memcpy(base + static_cast<std::ptrdiff_t>(y) * surface_->pitch +
                    static_cast<std::ptrdiff_t>(left) * bytes,
                box_converted_.data(), static_cast<size_t>(right - left) * bytes);
  }
  // The rows under the box are the picture's again at the next draw.
  const int32_t first = (top - p.y) * height_ / p.height;
  // The division rounds down, so 2 is added to reach past a partly covered row: with 1080 window
  // rows for 480, a bottom at 76 gives 33 + 2 = 35, and row 33 is included.
  const int32_t end = (bottom - p.y) * height_ / p.height + 2;
  picture_.forget_rows(first, end);
  // An empty span is replaced, not merged: joining {0, 0} with {400, 440} would send 440 rows
  // instead of 40.
  if (changed_.end <= changed_.first) {
    changed_ = {top, bottom};
  } else {
    changed_ = {std::min(changed_.first, top), std::max(changed_.end, bottom)};
  }
}

bool SurfacePresenter::show() {
  if (surface_ == nullptr) return false;
  int result = 0;
  if (whole_window_) {
    result = SDL_UpdateWindowSurface(window_);
    // Cleared even if the update failed, since the fetch that follows a failure sets it again.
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
