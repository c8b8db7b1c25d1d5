// The window's own surface as the present path, on SDL's dummy video driver
// (whose renderer draws in software, so the automatic choice takes the
// surface): which path each setting gets, and the surface's bytes after
// presents, resizes and a pause, against the plain scaling reference.
#include "window/surface_presenter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/frame_buffer.h"
#include "window/sdl_window.h"

namespace vesk {
namespace {

class SurfaceWindow : public ::testing::Test {
 protected:
  void SetUp() override { setenv("SDL_VIDEODRIVER", "dummy", 1); }
  void TearDown() override {
    if (display_) display_->close();
    display_.reset();
    unsetenv("SDL_VIDEODRIVER");
  }

  void open(WindowSettings settings) {
    settings.fullscreen = false;
    settings.scale = 1;
    settings.fps = 0;
    display_ = std::make_unique<SdlDisplay>(settings);
    ASSERT_EQ(display_->open("Vesk", kScreenWidth, kScreenHeight), 1) << display_->failure();
  }

  // A frame with every row different from the last frame's.
  void next_frame() {
    ++frames_;
    for (int32_t i = 0; i < kScreenPixels; ++i) {
      frame_.pixels[i] = (static_cast<uint32_t>(i) * 2654435761u + frames_ * 40503u) & 0xFFFFFF;
    }
  }

  // The window's surface, byte for byte, against the reference for its size.
  void expect_window_shows_frame(bool whole_multiples, const std::string& what) {
    SDL_Surface* surface = SDL_GetWindowSurface(display_->window());
    ASSERT_NE(surface, nullptr) << what;
    const int32_t format = pixel_format_of(surface->format->format);
    ASSERT_GE(format, 0) << what;
    std::vector<uint8_t> expected(static_cast<size_t>(surface->pitch) * surface->h);
    draw_scaled_plain(frame_.data(), kScreenWidth, kScreenHeight, format, surface->w, surface->h,
                      expected.data(), surface->pitch, whole_multiples);
    const int32_t row_bytes = surface->w * kPixelFormats[format].bytes_per_pixel();
    const auto* pixels = static_cast<const uint8_t*>(surface->pixels);
    for (int32_t y = 0; y < surface->h; ++y) {
      ASSERT_EQ(std::memcmp(pixels + static_cast<size_t>(y) * surface->pitch,
                            expected.data() + static_cast<size_t>(y) * surface->pitch, row_bytes),
                0)
          << what << ": row " << y << " of " << surface->w << "x" << surface->h;
    }
  }

  std::unique_ptr<SdlDisplay> display_;
  FrameBuffer frame_;
  uint32_t frames_ = 0;
};

TEST_F(SurfaceWindow, EachSettingTakesItsPath) {
  using Renderer = WindowSettings::Renderer;
  const struct {
    Renderer renderer;
    Scaling scaling;
    const char* format;
    std::string path;
  } cases[] = {
      {Renderer::automatic, Scaling::nearest, nullptr, "surface"},  // software renderer only
      {Renderer::surface, Scaling::nearest, nullptr, "surface"},
      {Renderer::surface, Scaling::integer, nullptr, "surface"},
      {Renderer::gpu, Scaling::nearest, nullptr, "texture (software)"},
      // what the surface cannot do: linear filtering, a format of its own
      {Renderer::automatic, Scaling::smooth, nullptr, "texture (software)"},
      {Renderer::surface, Scaling::smooth, nullptr, "texture (software)"},
      {Renderer::surface, Scaling::nearest, "rgb565", "texture (software)"},
      {Renderer::surface, Scaling::nearest, "rgb32", "surface"},  // the dummy screen's own
  };
  for (const auto& c : cases) {
    WindowSettings settings;
    settings.renderer = c.renderer;
    settings.scaling = c.scaling;
    if (c.format != nullptr) settings.format = pixel_format_named(c.format);
    open(settings);
    EXPECT_EQ(std::string(display_->present_path()), c.path)
        << static_cast<int>(c.renderer) << " " << static_cast<int>(c.scaling) << " "
        << (c.format != nullptr ? c.format : "");
    next_frame();
    EXPECT_EQ(display_->present(frame_.data()), 1);
    display_->close();
    EXPECT_EQ(std::string(display_->present_path()), "");
  }
}

// Presents into the surface, then the window made other sizes: each time the
// surface is fetched afresh and shows the frame scaled, letterboxed, to the
// byte; frames that change only some rows, or none, leave it right too.
TEST_F(SurfaceWindow, TheSurfaceShowsEachFrameAtEverySize) {
  for (const bool whole : {false, true}) {
    WindowSettings settings;
    settings.renderer = WindowSettings::Renderer::surface;
    settings.scaling = whole ? Scaling::integer : Scaling::nearest;
    open(settings);
    ASSERT_EQ(std::string(display_->present_path()), "surface");
    const std::string kind = whole ? "whole multiples" : "nearest";
    next_frame();
    ASSERT_EQ(display_->present(frame_.data()), 1);
    expect_window_shows_frame(whole, kind + " at first");
    for (const auto& [w, h] : {std::pair{1100, 750}, std::pair{1920, 1080}, std::pair{641, 481},
                               std::pair{320, 200}, std::pair{1280, 960}}) {
      SDL_SetWindowSize(display_->window(), w, h);
      next_frame();
      ASSERT_EQ(display_->present(frame_.data()), 1);
      expect_window_shows_frame(whole, kind + " resized");
      // A few rows change, then nothing.
      for (int32_t x = 0; x < kScreenWidth; ++x) frame_.pixels[77 * kScreenWidth + x] ^= 0x808080;
      frame_.pixels[479 * kScreenWidth + 5] ^= 0x010101;
      ASSERT_EQ(display_->present(frame_.data()), 1);
      expect_window_shows_frame(whole, kind + " with rows changed");
      ASSERT_EQ(display_->present(frame_.data()), 1);
      expect_window_shows_frame(whole, kind + " unchanged");
    }
    display_->close();
  }
}

}  // namespace
}  // namespace vesk
