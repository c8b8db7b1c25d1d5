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

}  // namespace
}  // namespace vesk
