// The window-surface present's own work: one whole frame scaled and
// converted into a window of the screen's format, with the fastest sets this
// processor runs. Whole multiples 1 to 3 of a 32-bit screen, a full screen of
// 1920 x 1080 (2.25 times, bars at the sides), and 2 times at 16 bits; the
// same with the streaming stores the window's surface gets.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "base/frame_buffer.h"
#include "window/scaling.h"

namespace {

void scale_and_convert(benchmark::State& state, int32_t format, int32_t window_width,
                       int32_t window_height, bool streaming) {
  auto frame = std::make_unique<vesk::FrameBuffer>();
  for (int32_t i = 0; i < vesk::kScreenPixels; ++i) frame->pixels[i] = i * 2654435761u;
  const int32_t pitch = window_width * vesk::kPixelFormats[format].bytes_per_pixel();
  // Page-aligned, as a window's surface is.
  std::vector<uint8_t> memory(static_cast<size_t>(pitch) * window_height + 4096);
  uint8_t* screen = memory.data() + (4096 - reinterpret_cast<uintptr_t>(memory.data()) % 4096);
  vesk::ScaledPicture picture;
  picture.prepare(format, window_width, window_height, vesk::kScreenWidth, vesk::kScreenHeight);
  picture.set_streaming(streaming);
  picture.clear_borders(screen, pitch);
  for (auto _ : state) {
    picture.draw(frame->data(), screen, pitch);
    benchmark::DoNotOptimize(screen);
    benchmark::ClobberMemory();
  }
}

const bool registered = [] {
  const struct {
    const char* name;
    int32_t format, width, height;
    bool streaming = false;
  } cases[] = {
      {"surface/rgb32_1x", 0, 640, 480},      {"surface/rgb32_2x", 0, 1280, 960},
      {"surface/rgb32_3x", 0, 1920, 1440},    {"surface/rgb32_1920x1080", 0, 1920, 1080},
      {"surface/rgb565_2x", 4, 1280, 960},
      // As the window's surface takes it: past the caches, which makes no
      // sense here, where nobody else reads the memory, and does beside a
      // screen that does.
      {"surface/rgb32_2x_streamed", 0, 1280, 960, true},
      {"surface/rgb32_1920x1080_streamed", 0, 1920, 1080, true},
  };
  for (const auto& c : cases) {
    benchmark::RegisterBenchmark(c.name, scale_and_convert, c.format, c.width, c.height,
                                 c.streaming);
  }
  return true;
}();

}  // namespace
