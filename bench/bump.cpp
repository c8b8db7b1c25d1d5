// One frame of the coloured-light bump mapping in mid-show, with the present's conversion.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/bench_support.h"
#include "bench/scene_pictures.h"
#include "scenes/bump.h"

namespace {

void bump(benchmark::State& state) {
  vesk::bench::BenchShow bench;
  vesk::Show& show = *bench.show;
  vesk::bench::load_scene_pictures(show.images);
  auto scene = std::make_unique<vesk::BumpScene>();
  scene->prepare(show);
  for (int32_t i = 0; i < vesk::bench::kMidShowFrames; ++i) scene->draw_frame(show);
  for (auto _ : state) {
    scene->draw_frame(show);
    bench.convert();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(bump)->Name("scene/bump");

}  // namespace
