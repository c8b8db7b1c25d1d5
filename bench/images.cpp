// Decoding and loading the ten pictures, as the start-up does; and one frame
// of the loading screen with the present's conversion.
#include <benchmark/benchmark.h>

#include <memory>

#include "base/images.h"
#include "bench_support.h"
#include "scenes/loading_screen.h"

namespace {

void decode_images(benchmark::State& state) {
  auto images = std::make_unique<vesk::Images>();
  for (auto _ : state) {
    images->load_image(vesk::kLogoResource, 571, 107, 9);
    vesk::load_remaining_images(*images, [] {});
    benchmark::DoNotOptimize(images.get());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(decode_images)->Name("decode/images")->Unit(benchmark::kMillisecond);

void loading_frame(benchmark::State& state) {
  vesk::bench::BenchShow bench;
  vesk::Show& show = *bench.show;
  show.images.load_image(vesk::kLogoResource, 571, 107, 9);
  for (auto _ : state) {
    // The loading screen's draw step in mid-fill, then the present's conversion.
    show.frame.clear();
    vesk::draw_loading_frame(show, 55);
    bench.convert();
    benchmark::DoNotOptimize(bench.screen.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(loading_frame)->Name("scene/loading");

}  // namespace
