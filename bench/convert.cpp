// One whole 640 x 480 frame through each of the eight converters, as the
// window's present does it (the fastest set this processor runs).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "base/frame_buffer.h"
#include "window/pixel_format.h"

namespace {

// Each entry of kPixelFormats gets its own benchmark, registered during static initialisation, and
// the index handed over there picks the format. Converter, source frame and target are set up
// before the timed loop, so only convert_picture is measured.
void convert(benchmark::State& state, int32_t index) {
  const vesk::PixelFormat& format = vesk::kPixelFormats[index];
  const vesk::RowConverter converter =
      vesk::choose(format.bits, format.red_mask, format.green_mask, format.blue_mask);
  auto frame = std::make_unique<vesk::FrameBuffer>();
  for (int32_t i = 0; i < vesk::kScreenPixels; ++i) frame->pixels[i] = i * 2654435761u;
  // In bytes, not pixels: at two bytes a pixel the pitch is 1280 and the buffer 614400 bytes.
  const int32_t pitch = vesk::kScreenWidth * format.bytes_per_pixel();
  std::vector<uint8_t> screen(static_cast<size_t>(pitch) * vesk::kScreenHeight);
  for (auto _ : state) {
    vesk::convert_picture(converter, frame->data(), vesk::kScreenWidth, vesk::kScreenHeight,
                          screen.data(), pitch);
    // Together these keep the compiler from dropping writes to a buffer that is never read.
    benchmark::DoNotOptimize(screen.data());
    benchmark::ClobberMemory();
  }
}

const bool registered = [] {
  for (int32_t i = 0; i < vesk::kPixelFormatCount; ++i) {
    benchmark::RegisterBenchmark((std::string("convert/") + vesk::kPixelFormats[i].name).c_str(),
                                 convert, i);
  }
  return true;
}();

}  // namespace
