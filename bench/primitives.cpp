// The frame buffer primitives, one call on a full frame each.
#include <benchmark/benchmark.h>

#include <memory>

#include "base/frame_buffer.h"

namespace {

// Times clear and the two fades in place, on a frame that busy_frame fills once before the timed
// loop; each pass therefore works on the pixels the one before it left.
std::unique_ptr<vesk::FrameBuffer> busy_frame() {
  auto frame = std::make_unique<vesk::FrameBuffer>();
  // The product wraps at 32 bits and the shift leaves the top byte zero: i = 1 gives 0x9E3779B1,
  // stored as 0x9E3779.
  for (int32_t i = 0; i < vesk::kScreenPixels; ++i) frame->pixels[i] = (i * 2654435761u) >> 8;
  return frame;
}

void clear(benchmark::State& state) {
  auto frame = busy_frame();
  for (auto _ : state) {
    frame->clear();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(clear)->Name("primitives/clear");

void darkening_fade(benchmark::State& state) {
  auto frame = busy_frame();
  for (auto _ : state) {
    frame->darkening_fade_pass(1);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(darkening_fade)->Name("primitives/darkening_fade");

void limiting_fade(benchmark::State& state) {
  auto frame = busy_frame();
  for (auto _ : state) {
    frame->limiting_fade_pass(200);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(limiting_fade)->Name("primitives/limiting_fade");

}  // namespace
