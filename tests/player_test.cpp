// The player's keys in the window: they switch full screen, pause and quit,
// and never reach the show's key ring; while paused the picture, the clock
// and the music hold, and Escape still ends the show.
#include "window/player.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/frame_buffer.h"
#include "sdl_keysym.h"
#include "window/sdl_window.h"

namespace vesk {
namespace {

using testing::key;

TEST(PlayerKeys, TakeOnlyThePlayersKeys) {
  const struct {
    SDL_Keysym key;
    PlayerKey meaning;
  } cases[] = {
      {key(SDLK_F11), PlayerKey::full_screen},
      {key(SDLK_F11, KMOD_LSHIFT), PlayerKey::full_screen},
      {key(SDLK_RETURN, KMOD_LALT), PlayerKey::full_screen},
      {key(SDLK_RETURN, KMOD_RALT), PlayerKey::full_screen},
      {key(SDLK_KP_ENTER, KMOD_LALT), PlayerKey::full_screen},
      {key(SDLK_RETURN), PlayerKey::none},  // Enter alone is the show's
      {key(SDLK_RETURN, KMOD_LCTRL | KMOD_LALT), PlayerKey::none},
      {key(SDLK_SPACE), PlayerKey::pause},
      {key(SDLK_p), PlayerKey::pause},
      {key(SDLK_p, KMOD_LSHIFT), PlayerKey::pause},
      {key(SDLK_p, KMOD_CAPS), PlayerKey::pause},
      {key(SDLK_p, KMOD_LCTRL), PlayerKey::none},
      {key(SDLK_SPACE, KMOD_LALT), PlayerKey::none},
      {key(SDLK_q), PlayerKey::quit},
      {key(SDLK_q, KMOD_RSHIFT), PlayerKey::quit},
      {key(SDLK_q, KMOD_LCTRL), PlayerKey::quit},
      {key(SDLK_q, KMOD_LGUI), PlayerKey::none},
      {key(SDLK_ESCAPE), PlayerKey::none},  // the show's own, unless paused
      {key(SDLK_TAB), PlayerKey::none},
      {key(SDLK_F10), PlayerKey::none},
      {key(SDLK_a), PlayerKey::none},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(player_key_for(c.key), c.meaning) << SDL_GetKeyName(c.key.sym) << " " << c.key.mod;
  }
}

// A window on SDL's dummy video driver: real events, no screen.
class PlayerWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    WindowSettings settings;
    settings.fullscreen = false;
    settings.scale = 1;
    settings.fps = 0;
    display_ = std::make_unique<SdlDisplay>(settings);
    ASSERT_EQ(display_->open("Vesk", kScreenWidth, kScreenHeight), 1) << display_->failure();
    display_->player().set_pause_hook([this](bool paused) {
      hooks_.push_back(paused);
      if (paused) {
        // Whatever the person does while the picture holds.
        for (const SDL_Event& e : while_paused_) SDL_PushEvent(const_cast<SDL_Event*>(&e));
        // Should those keys fail to end the pause, a late P ends it, so that
        // the test fails instead of waiting for ever.
        safety_ = SDL_AddTimer(3000, [](Uint32, void*) -> Uint32 {
          SDL_Event e = press(SDLK_p);
          SDL_PushEvent(&e);
          return 0;
        }, nullptr);
      }
    });
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  void TearDown() override {
    if (safety_ != 0) SDL_RemoveTimer(safety_);
    display_.reset();
    unsetenv("SDL_VIDEODRIVER");
  }

  static SDL_Event press(SDL_Keycode sym, Uint16 mod = KMOD_NONE, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym = key(sym, mod);
    return e;
  }
  void push(const SDL_Event& e) { SDL_PushEvent(const_cast<SDL_Event*>(&e)); }
  void present() { display_->present(frame_.data()); }
  std::vector<KeyCode> ring() {
    std::vector<KeyCode> codes;
    while (!display_->key_ring().empty()) codes.push_back(display_->key_ring().get());
    return codes;
  }

  std::unique_ptr<SdlDisplay> display_;
  FrameBuffer frame_;
  std::vector<bool> hooks_;
  std::vector<SDL_Event> while_paused_;
  SDL_TimerID safety_ = 0;
};

TEST_F(PlayerWindow, ThePlayersKeysNeverReachTheShow) {
  push(press(SDLK_a));
  push(press(SDLK_F11));
  push(press(SDLK_TAB));
  push(press(SDLK_RETURN, KMOD_LALT));
  push(press(SDLK_RETURN));
  push(press(SDLK_ESCAPE));
  present();
  EXPECT_EQ(ring(), (std::vector<KeyCode>{'a', kKeyTab, kKeyEnter, kKeyEscape}));
  EXPECT_FALSE(display_->stop_requested());
  EXPECT_TRUE(hooks_.empty());
}

TEST_F(PlayerWindow, QAsksForAStop) {
  push(press(SDLK_q));
  present();
  EXPECT_TRUE(display_->stop_requested());
  EXPECT_TRUE(ring().empty());
}

TEST_F(PlayerWindow, F11AndAltEnterSwitchFullScreenAndBack) {
  EXPECT_FALSE(display_->player().full_screen());
  push(press(SDLK_F11));
  present();
  EXPECT_TRUE(display_->player().full_screen());
  push(press(SDLK_F11, KMOD_NONE, true));  // held down: once is enough
  present();
  EXPECT_TRUE(display_->player().full_screen());
  push(press(SDLK_RETURN, KMOD_LALT));
  present();
  EXPECT_FALSE(display_->player().full_screen());
}

TEST_F(PlayerWindow, APauseHoldsUntilTheNextPauseKeyAndSwallowsTheShowsKeys) {
  while_paused_ = {press(SDLK_TAB), press(SDLK_a), press(SDLK_SPACE, KMOD_NONE, true),
                   press(SDLK_p)};
  push(press(SDLK_SPACE));
  present();
  // Paused and resumed within that one present, once each way.
  EXPECT_EQ(hooks_, (std::vector<bool>{true, false}));
  EXPECT_FALSE(display_->player().paused());
  EXPECT_TRUE(ring().empty());
  EXPECT_FALSE(display_->stop_requested());

  // The next present runs on as before.
  hooks_.clear();
  push(press(SDLK_a));
  present();
  EXPECT_TRUE(hooks_.empty());
  EXPECT_EQ(ring(), (std::vector<KeyCode>{'a'}));
}

TEST_F(PlayerWindow, EscapeWhilePausedAsksForAStopAndLetsTheShowGoOnToIt) {
  // The paused show cannot read Escape from the ring, and the finale would
  // ignore it in its first seconds: a stop request reaches every loop.
  while_paused_ = {press(SDLK_ESCAPE)};
  push(press(SDLK_p));
  present();
  EXPECT_TRUE(display_->stop_requested());
  EXPECT_EQ(hooks_, (std::vector<bool>{true, false}));
  EXPECT_TRUE(ring().empty());
  EXPECT_FALSE(display_->player().paused());
}

TEST_F(PlayerWindow, QWhilePausedEndsThePauseToo) {
  while_paused_ = {press(SDLK_q)};
  push(press(SDLK_p));
  present();
  EXPECT_TRUE(display_->stop_requested());
  EXPECT_EQ(hooks_, (std::vector<bool>{true, false}));
}

TEST_F(PlayerWindow, OnlyAWindowOutOfSightIsInactive) {
  SDL_Window* window = display_->window();
  ASSERT_NE(window, nullptr);
  SDL_Event lost{};
  lost.type = SDL_WINDOWEVENT;
  lost.window.windowID = SDL_GetWindowID(window);
  lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  push(lost);
  push(press(SDLK_a));  // keys still need the focus
  present();
  EXPECT_TRUE(display_->active());
  EXPECT_TRUE(ring().empty());

  SDL_HideWindow(window);
  present();
  EXPECT_FALSE(display_->active());
  SDL_ShowWindow(window);
  SDL_Event gained = lost;
  gained.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  push(gained);
  push(press(SDLK_a));
  present();
  EXPECT_TRUE(display_->active());
  EXPECT_EQ(ring(), (std::vector<KeyCode>{'a'}));
}

TEST(PlayerTitle, SaysTheRateAndThePathInPlainWords) {
  const struct {
    double fps, ms;
    const char* path;
    const char* title;
  } cases[] = {
      {60.0, 0.62, "surface", "60 frames/s, 0.6 ms each, drawn without a graphics processor"},
      {59.6, 3.14, "texture (opengl)", "60 frames/s, 3.1 ms each, scaled by the graphics processor (opengl)"},
      {144.0, 12.0, "texture (opengles2)",
       "144 frames/s, 12.0 ms each, scaled by the graphics processor (opengles2)"},
      {30.0, 1.0, "texture (software)",
       "30 frames/s, 1.0 ms each, drawn without a graphics processor, by SDL's renderer"},
      {1250.4, 0.8, "surface", "1250 frames/s, 0.8 ms each, drawn without a graphics processor"},
      {60.0, 0.5, "texture (", "60 frames/s, 0.5 ms each, texture ("},  // no renderer name: as given
  };
  for (const auto& c : cases) {
    char text[128];
    describe_rate(text, sizeof text, c.fps, c.ms, c.path);
    EXPECT_STREQ(text, c.title) << c.path;
  }
}

// The picture as the renderer draws it into a window of the given size,
// through SDL's software renderer on the dummy driver (asked for by name: on
// its own the window would take its surface there).
std::vector<uint32_t> drawn(Scaling scaling, int w, int h, const FrameBuffer& frame) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  WindowSettings settings;
  settings.fullscreen = false;
  settings.scale = 1;
  settings.fps = 0;
  settings.scaling = scaling;
  settings.renderer = WindowSettings::Renderer::gpu;
  SdlDisplay display(settings);
  EXPECT_EQ(display.open("Vesk", kScreenWidth, kScreenHeight), 1) << display.failure();
  SDL_Window* window = display.window();
  SDL_SetWindowSize(window, w, h);
  display.present(frame.data());
  SDL_Renderer* renderer = SDL_GetRenderer(window);
  int out_w = 0, out_h = 0;
  SDL_GetRendererOutputSize(renderer, &out_w, &out_h);
  EXPECT_EQ(out_w, w);
  EXPECT_EQ(out_h, h);
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
  // The logical size maps reading as drawing: read through the full viewport.
  SDL_RenderSetLogicalSize(renderer, 0, 0);
  SDL_RenderSetViewport(renderer, nullptr);
  SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB888, pixels.data(), w * 4);
  display.close();
  unsetenv("SDL_VIDEODRIVER");
  return pixels;
}

TEST(PlayerScaling, LetterboxedNearestSmoothOrWholeNumbers) {
  // Black and white columns: sampled by nearest, only those two come out.
  auto frame = std::make_unique<FrameBuffer>();
  for (int32_t i = 0; i < kScreenPixels; ++i) frame->pixels[i] = (i % 2) != 0 ? 0xFFFFFF : 0;
  auto greys = [](const std::vector<uint32_t>& p, int w, int x0, int x1, int y0, int y1) {
    int32_t count = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const uint32_t v = p[static_cast<size_t>(y) * w + x] & 0xFFFFFF;
        if (v != 0 && v != 0xFFFFFF) ++count;
      }
    }
    return count;
  };
  auto black = [&](const std::vector<uint32_t>& p, int w, int x0, int x1, int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        if ((p[static_cast<size_t>(y) * w + x] & 0xFFFFFF) != 0) return false;
      }
    }
    return true;
  };
  // 1100 x 750: the picture 1.5625 times (1000 x 750) with 50-pixel borders.
  const std::vector<uint32_t> nearest = drawn(Scaling::nearest, 1100, 750, *frame);
  EXPECT_TRUE(black(nearest, 1100, 0, 50, 0, 750));
  EXPECT_TRUE(black(nearest, 1100, 1050, 1100, 0, 750));
  EXPECT_FALSE(black(nearest, 1100, 50, 54, 0, 750));
  EXPECT_FALSE(black(nearest, 1100, 1048, 1050, 0, 750));
  EXPECT_EQ(greys(nearest, 1100, 0, 1100, 0, 750), 0);

  const std::vector<uint32_t> smooth = drawn(Scaling::smooth, 1100, 750, *frame);
  EXPECT_TRUE(black(smooth, 1100, 0, 50, 0, 750));
  EXPECT_TRUE(black(smooth, 1100, 1050, 1100, 0, 750));
  EXPECT_GT(greys(smooth, 1100, 50, 1050, 0, 750), 100000);

  // Whole numbers only: once, 640 x 480 in the middle, the picture itself.
  const std::vector<uint32_t> integer = drawn(Scaling::integer, 1100, 750, *frame);
  EXPECT_TRUE(black(integer, 1100, 0, 230, 0, 750));
  EXPECT_TRUE(black(integer, 1100, 870, 1100, 0, 750));
  EXPECT_TRUE(black(integer, 1100, 0, 1100, 0, 135));
  EXPECT_TRUE(black(integer, 1100, 0, 1100, 615, 750));
  for (int y = 0; y < kScreenHeight; y += 7) {
    for (int x = 0; x < kScreenWidth; ++x) {
      ASSERT_EQ(integer[static_cast<size_t>(y + 135) * 1100 + x + 230] & 0xFFFFFF,
                frame->pixels[y * kScreenWidth + x])
          << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace vesk
