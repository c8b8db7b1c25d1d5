// One frame of the title reveal in mid-show, with the present's conversion.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/bench_support.h"
#include "bench/scene_pictures.h"
#include "scenes/title.h"

namespace {

void title(benchmark::State& state) {
  vesk::bench::BenchShow bench;
  vesk::Show& show = *bench.show;
  vesk::bench::load_scene_pictures(show.images);
  auto scene = std::make_unique<vesk::TitleScene>();
  for (int32_t i = 0; i < vesk::bench::kMidShowFrames; ++i) scene->draw_frame(show);
  for (auto _ : state) {
    scene->draw_frame(show);
    bench.convert();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(title)->Name("scene/title");

}  // namespace
