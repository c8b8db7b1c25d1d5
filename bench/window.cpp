// The window's own work for one shown frame: the conversion into the
// texture, its upload, the scaled draw and the hand-over to the screen, with
// no pacing and no wait for the vertical blank. It needs a screen: run it
// under a virtual X server (xvfb-run -a build/vesk-bench); without one it is
// skipped. The scene's own drawing is the scene/* benchmarks.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "base/frame_buffer.h"
#include "window/sdl_window.h"

namespace {

void present(benchmark::State& state, bool fullscreen, int32_t scale) {
  // Google Benchmark calls this more than once; SDL's video, once stopped,
  // does not always start again in the same process, so it stays on.
  static const bool video_kept = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  (void)video_kept;
  vesk::WindowSettings settings;
  settings.fullscreen = fullscreen;
  settings.scale = scale;
  settings.fps = 0;
  settings.vsync = false;
  vesk::SdlDisplay display(settings);
  if (display.open("Vesk", vesk::kScreenWidth, vesk::kScreenHeight) == 0) {
    state.SkipWithError(("no window: " + display.failure()).c_str());
    return;
  }
  auto frame = std::make_unique<vesk::FrameBuffer>();
  for (int32_t i = 0; i < vesk::kScreenPixels; ++i) frame->pixels[i] = i * 2654435761u;
  // A few frames first: the first presents set up what the driver caches.
  for (int i = 0; i < 10; ++i) display.present(frame->data());
  for (auto _ : state) {
    display.present(frame->data());
    benchmark::ClobberMemory();
  }
  display.close();
}

const bool registered = [] {
  benchmark::RegisterBenchmark("window/present/640x480", present, false, 1)
      ->MeasureProcessCPUTime()
      ->UseRealTime();
  benchmark::RegisterBenchmark("window/present/1280x960", present, false, 2)
      ->MeasureProcessCPUTime()
      ->UseRealTime();
  benchmark::RegisterBenchmark("window/present/full_screen", present, true, 0)
      ->MeasureProcessCPUTime()
      ->UseRealTime();
  return true;
}();

}  // namespace
