// The window's own work for one shown frame, with no pacing and no wait for
// the vertical blank: on the automatic path (under a virtual X server, the
// window's surface: the scaled conversion and the hand-over to the screen),
// and on SDL's renderer (/texture: the conversion into the texture, its
// upload, the scaled draw, the hand-over). Two frames that differ in every row
// take turns, as a moving scene's do: the surface redraws only what changed. It needs a screen: run it
// under a virtual X server (xvfb-run -a build/vesk-bench); without one it is
// skipped. The scene's own drawing is the scene/* benchmarks.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>
#include <utility>

#include "base/frame_buffer.h"
#include "window/sdl_window.h"

namespace {

void present(benchmark::State& state, bool fullscreen, int32_t scale,
             vesk::WindowSettings::Renderer renderer) {
  // Google Benchmark calls this more than once; SDL's video, once stopped,
  // does not always start again in the same process, so it stays on.
  static const bool video_kept = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  (void)video_kept;
  vesk::WindowSettings settings;
  settings.fullscreen = fullscreen;
  settings.scale = scale;
  settings.fps = 0;
  settings.vsync = false;
  settings.renderer = renderer;
  vesk::SdlDisplay display(settings);
  if (display.open("Vesk", vesk::kScreenWidth, vesk::kScreenHeight) == 0) {
    state.SkipWithError(("no window: " + display.failure()).c_str());
    return;
  }
  auto frames = std::make_unique<std::array<vesk::FrameBuffer, 2>>();
  for (int32_t i = 0; i < vesk::kScreenPixels; ++i) {
    (*frames)[0].pixels[i] = i * 2654435761u;
    (*frames)[1].pixels[i] = ~(i * 2654435761u);
  }
  // A few frames first: the first presents set up what the driver caches.
  int32_t turn = 0;
  for (int i = 0; i < 10; ++i) display.present((*frames)[turn ^= 1].data());
  for (auto _ : state) {
    display.present((*frames)[turn ^= 1].data());
    benchmark::ClobberMemory();
  }
  display.close();
}

const bool registered = [] {
  // The automatic path (the window's surface where no graphics processor
  // draws), and SDL's renderer with a streaming texture beside it.
  using Renderer = vesk::WindowSettings::Renderer;
  const struct {
    const char* size;
    bool fullscreen;
    int32_t scale;
  } sizes[] = {{"640x480", false, 1}, {"1280x960", false, 2}, {"full_screen", true, 0}};
  for (const auto& size : sizes) {
    for (const auto& [suffix, renderer] :
         {std::pair{"", Renderer::automatic}, std::pair{"/texture", Renderer::gpu}}) {
      benchmark::RegisterBenchmark(
          (std::string("window/present/") + size.size + suffix).c_str(), present, size.fullscreen,
          size.scale, renderer)
          ->MeasureProcessCPUTime()
          ->UseRealTime();
    }
  }
  return true;
}();

}  // namespace
