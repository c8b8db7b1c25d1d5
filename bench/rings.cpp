// One frame of the interference rings in mid-show, with the present's conversion.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/bench_support.h"
#include "scenes/rings.h"

namespace {

constexpr int32_t kMidShowFrames = 390;  // half of the scene's 13 s at 60 frames a second

void rings(benchmark::State& state) {
  vesk::bench::BenchShow bench;
  vesk::Show& show = *bench.show;
  auto scene = std::make_unique<vesk::RingsScene>();
  scene->prepare(show);
  vesk::RingsScene::build_ramp(show);
  for (int32_t i = 0; i < kMidShowFrames; ++i) scene->draw_frame(show);
  for (auto _ : state) {
    scene->draw_frame(show);
    bench.convert();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(rings)->Name("scene/rings");

}  // namespace
