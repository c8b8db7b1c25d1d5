// One frame of the finale in mid-show: the floor, its reflection, the bars
// and a line of falling letters, then the present's conversion.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/bench_support.h"
#include "scenes/credits.h"

namespace {

void finale_frame(benchmark::State& state) {
  vesk::bench::BenchShow bench;
  vesk::Show& show = *bench.show;
  // Solid capitals: every letter pixel is drawn, as with a real font or more.
  for (int32_t i = 0; i < 32 * 32; ++i) {
    for (int32_t c = 33; c <= 58; ++c) show.images.font[i * 64 + c] = 0xE0E0FF;
  }
  show.random.seed_random(20240601);
  auto finale = std::make_unique<vesk::Finale>();
  finale->prepare(show);
  finale->floor().reset_floor();

  // Well into the show: the floor has moved and the first line is falling.
  double now = 120000.0;
  auto frame = [&] {
    now += 1000.0 / 60.0;
    finale->draw_background(show, true, now);
    finale->text_step(show, now);
  };
  for (int32_t i = 0; i < 120; ++i) frame();

  for (auto _ : state) {
    frame();
    bench.convert();
    benchmark::DoNotOptimize(bench.screen.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(finale_frame)->Name("scene/finale");

}  // namespace
