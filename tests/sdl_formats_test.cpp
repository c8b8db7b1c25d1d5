// The window's texture formats and the converters they get.
#include <gtest/gtest.h>

#include "window/sdl_window.h"

namespace vesk {
namespace {

// Each --format names a texture whose bytes are exactly what its converter
// writes, and no SDL format outside the eight gets a converter.
TEST(SdlFormats, TextureFormatsMeetTheirConverters) {
  const Uint32 expected[kPixelFormatCount] = {
      SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_BGR888, SDL_PIXELFORMAT_BGR24,
      SDL_PIXELFORMAT_RGB24,  SDL_PIXELFORMAT_RGB565, SDL_PIXELFORMAT_BGR565,
      SDL_PIXELFORMAT_RGB555, SDL_PIXELFORMAT_BGR555};
  for (int32_t f = 0; f < kPixelFormatCount; ++f) {
    EXPECT_EQ(sdl_pixel_format(f), expected[f]) << kPixelFormats[f].name;
    EXPECT_EQ(converter_for(expected[f]), fastest_converters().convert[f])
        << kPixelFormats[f].name;
  }
  // Alpha is not looked at.
  EXPECT_EQ(converter_for(SDL_PIXELFORMAT_ARGB8888), fastest_converters().convert[0]);
  EXPECT_EQ(converter_for(SDL_PIXELFORMAT_ABGR8888), fastest_converters().convert[1]);
  EXPECT_EQ(converter_for(SDL_PIXELFORMAT_ARGB1555), fastest_converters().convert[6]);
  for (const Uint32 other : {SDL_PIXELFORMAT_RGBA8888, SDL_PIXELFORMAT_ARGB2101010,
                             SDL_PIXELFORMAT_RGB444, SDL_PIXELFORMAT_RGBA5551,
                             SDL_PIXELFORMAT_RGB332, SDL_PIXELFORMAT_INDEX8,
                             SDL_PIXELFORMAT_YV12, SDL_PIXELFORMAT_NV12,
                             SDL_PIXELFORMAT_UNKNOWN}) {
    EXPECT_EQ(converter_for(other), nullptr) << SDL_GetPixelFormatName(other);
  }
}

// The window's surface is used in any of the eight formats and no other.
TEST(SdlFormats, SurfaceFormatsAreTheEight) {
  for (int32_t f = 0; f < kPixelFormatCount; ++f) {
    EXPECT_EQ(pixel_format_of(sdl_pixel_format(f)), f) << kPixelFormats[f].name;
  }
  EXPECT_EQ(pixel_format_of(SDL_PIXELFORMAT_ARGB8888), 0);
  EXPECT_EQ(pixel_format_of(SDL_PIXELFORMAT_RGBA8888), -1);
  EXPECT_EQ(pixel_format_of(SDL_PIXELFORMAT_ARGB2101010), -1);
  EXPECT_EQ(pixel_format_of(SDL_PIXELFORMAT_INDEX8), -1);
  EXPECT_EQ(pixel_format_of(SDL_PIXELFORMAT_YV12), -1);
}

// The automatic choice keeps SDL's renderer only where a graphics processor
// draws: OpenGL drivers that rasterise in software, and SDL's own software
// renderer, send the picture to the window's surface.
TEST(SdlFormats, RendererOnAGraphicsProcessorIsToldFromItsDriver) {
  const struct {
    const char* renderer;
    bool accelerated;
    const char* gl_renderer;
    bool on_graphics_processor;
  } cases[] = {
      {"opengl", true, "llvmpipe (LLVM 15.0.6, 256 bits)", false},
      {"opengles2", true, "llvmpipe (LLVM 15.0.6, 128 bits)", false},
      {"opengl", true, "softpipe", false},
      {"opengl", true, "Software Rasterizer", false},
      {"opengl", true, "Mesa DRI swrast", false},
      {"opengl", true, "GDI Generic", false},
      {"opengl", true, "Microsoft Basic Render Driver", false},
      {"opengl", true, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", true},
      {"opengl", true, "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", true},
      {"opengles2", true, "Mali-G52", true},
      {"opengl", true, "virgl", true},
      // no driver name to go by: the renderer is taken at its word
      {"opengl", true, nullptr, true},
      {"direct3d11", true, nullptr, true},
      {"metal", true, nullptr, true},
      {"software", false, nullptr, false},
      {"opengl", false, "Mesa Intel(R) UHD Graphics 620", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(renderer_on_graphics_processor(c.renderer, c.accelerated, c.gl_renderer),
              c.on_graphics_processor)
        << c.renderer << " " << (c.gl_renderer ? c.gl_renderer : "(none)");
  }
}

}  // namespace
}  // namespace vesk
