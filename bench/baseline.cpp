// The yardstick: copying one 640 x 480 frame of 32-bit pixels. Every other
// benchmark is read as a ratio to this one, measured in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "base/frame_buffer.h"

namespace {

void frame_copy(benchmark::State& state) {
  auto source = std::make_unique<vesk::FrameBuffer>();
  auto target = std::make_unique<vesk::FrameBuffer>();
  for (int32_t i = 0; i < vesk::kScreenPixels; ++i) source->pixels[i] = i * 2654435761u;
  for (auto _ : state) {
    std::memcpy(target->data(), source->data(), sizeof(uint32_t) * vesk::kScreenPixels);
    benchmark::DoNotOptimize(target->data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(frame_copy)->Name("baseline/frame_copy");

}  // namespace
