// Every scene's preparation in the start-up order, as the show pays for it
// before the loading screen runs.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_support.h"
#include "timeline/timeline.h"

namespace {

void prepare_all(benchmark::State& state) {
  vesk::bench::BenchShow bench;
  vesk::Show& show = *bench.show;
  auto scenes = std::make_unique<vesk::Scenes>();
  for (auto _ : state) {
    scenes->ball.prepare(show);
    scenes->bump.prepare(show);
    scenes->rotozoom.prepare(show);
    scenes->rings.prepare(show);
    scenes->waves.prepare(show);
    scenes->tunnel.prepare(show);
    scenes->finale.prepare(show);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(prepare_all)->Name("prepare/all")->Unit(benchmark::kMillisecond);

}  // namespace
