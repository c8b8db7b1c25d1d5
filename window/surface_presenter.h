#pragma once
// The picture straight into the window's own surface, with no renderer: the
// show's converters and wideners do the pixel format and the scaling, and SDL
// only hands the finished window to the screen. Where no graphics processor
// draws, this costs a fraction of a streaming texture drawn by software OpenGL.

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "window/overlay.h"
#include "window/scaling.h"

namespace vesk {

// The pixel format index in kPixelFormats of an SDL format, or -1 when it is
// none of the eight (the bit count is the pixel's storage; alpha is ignored).
int32_t pixel_format_of(Uint32 sdl_format);

// Whether a renderer draws on a real graphics processor: accelerated, and not
// one of the software OpenGL drivers (llvmpipe and the like), told by the
// OpenGL renderer string where the renderer draws through OpenGL (nullptr
// where it does not, or it could not be read).
bool renderer_on_graphics_processor(const char* renderer_name, bool accelerated,
                                    const char* gl_renderer);

class SurfacePresenter {
 public:
  // Starts presenting a width x height picture into the window's surface,
  // at whole multiples only where asked. false when there is no surface or
  // its format is none of the eight; then SDL_GetError() says why.
  bool open(SDL_Window* window, int32_t width, int32_t height, bool whole_multiples = false);
  // The window changed size: the surface is fetched again at the next present.
  void resized() { surface_ = nullptr; }
  // The screen lost what the window showed: all of it goes again next time.
  void exposed();
  // Scales and converts the picture into the surface, the rows that differ
  // from the last picture only; false when the frame could not be drawn (it is
  // dropped). show() then puts those rows on the screen.
  bool draw(const uint32_t* pixels);
  // The same with boxes over the picture, scaled with it by whole multiples
  // (at least one). What they cover is drawn again by the next draw.
  bool draw(const uint32_t* pixels, const OverlayBox* boxes, int32_t count);
  bool show();
  void close();

  bool is_open() const { return window_ != nullptr; }
  // The surface's format, an index in kPixelFormats.
  int32_t format() const { return format_; }

 private:
  bool fetch();
  void draw_box(const OverlayBox& box);

  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;
  int32_t width_ = 0;
  int32_t height_ = 0;
  bool whole_multiples_ = false;
  int32_t format_ = -1;
  ScaledPicture picture_;
  RowSpan changed_;             // the window rows the last draw changed
  bool whole_window_ = false;   // the next show puts the whole window on the screen
  std::vector<uint32_t> box_row_;      // a box's row widened to window pixels
  std::vector<uint8_t> box_converted_;  // and in the surface's format
};

}  // namespace vesk
