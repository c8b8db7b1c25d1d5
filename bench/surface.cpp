// The window-surface present's own work: one whole frame scaled and
// converted into a window of the screen's format, with the fastest sets this
// processor runs. Whole multiples 1 to 3 of a 32-bit screen, a full screen of
// 1920 x 1080 (2.25 times, bars at the sides), and 2 times at 16 bits.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "base/frame_buffer.h"
#include "window/scaling.h"

namespace {

void scale_and_convert(benchmark::State& state, int32_t format, int32_t window_width,
                       int32_t window_height) {
  auto frame = std::make_unique<vesk::FrameBuffer>();
  for (int32_t i = 0; i < vesk::kScreenPixels; ++i) frame->pixels[i] = i * 2654435761u;
  const int32_t pitch = window_width * vesk::kPixelFormats[format].bytes_per_pixel();
  std::vector<uint8_t> screen(static_cast<size_t>(pitch) * window_height);
  vesk::ScaledPicture picture;
  picture.prepare(format, window_width, window_height, vesk::kScreenWidth, vesk::kScreenHeight);
  picture.clear_borders(screen.data(), pitch);
  for (auto _ : state) {
    picture.draw(frame->data(), screen.data(), pitch);
    benchmark::DoNotOptimize(screen.data());
    benchmark::ClobberMemory();
  }
}

const bool registered = [] {
  const struct {
    const char* name;
    int32_t format, width, height;
  } cases[] = {
      {"surface/rgb32_1x", 0, 640, 480},      {"surface/rgb32_2x", 0, 1280, 960},
      {"surface/rgb32_3x", 0, 1920, 1440},    {"surface/rgb32_1920x1080", 0, 1920, 1080},
      {"surface/rgb565_2x", 4, 1280, 960},
  };
  for (const auto& c : cases) {
    benchmark::RegisterBenchmark(c.name, scale_and_convert, c.format, c.width, c.height);
  }
  return true;
}();

}  // namespace
