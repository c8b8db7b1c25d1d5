// One mid-show frame of the ball, waves, tunnel and rotozoom scenes: the draw
// step, then the present's conversion. Pictures are synthetic noise, so the
// texture reads are as scattered as with real ones.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench_support.h"
#include "scenes/ball.h"
#include "scenes/rotozoom.h"
#include "scenes/tunnel.h"
#include "scenes/waves.h"

namespace {

using vesk::bench::BenchShow;

uint32_t noise_word(uint32_t i) {
  i ^= i >> 15;
  i *= 0x2C1B3C6Du;
  i ^= i >> 12;
  i *= 0x297A2D39u;
  return i ^ (i >> 15);
}

void fill_pictures(vesk::Images& images) {
  for (uint32_t i = 0; i < 256 * 256; ++i) {
    const uint32_t x = i % 256;
    const uint32_t y = i / 256;
    const int32_t dx = static_cast<int32_t>(x) - 128;
    const int32_t dy = static_cast<int32_t>(y) - 128;
    // A disc of texture coordinates on a white ground.
    images.slot1[i] = dx * dx + dy * dy < 120 * 120 ? (noise_word(i) & 0xFFFF) : 0xFFFFFF;
    images.slot2[i] = static_cast<uint8_t>(noise_word(i + 1000000));
    images.slot3[i] = static_cast<uint8_t>(noise_word(i + 2000000));
    images.slot7[i] = noise_word(i + 3000000) & 0xFFFFFF;
    images.slot8[i] = noise_word(i + 4000000) & 0xFFFFFF;
  }
}

// A show whose clock stands at `seconds`, with pictures in the slots.
struct SceneBench {
  explicit SceneBench(int32_t seconds) {
    fill_pictures(bench.show->images);
    for (int32_t i = 0; i < seconds * 60; ++i) bench.clock.count_present();
  }
  BenchShow bench;
};

template <class Scene>
void scene_frame(benchmark::State& state, int32_t seconds, bool build_ramp) {
  SceneBench setup(seconds);
  vesk::Show& show = *setup.bench.show;
  auto scene = std::make_unique<Scene>();
  scene->prepare(show);
  if (build_ramp) vesk::build_palette_ramp(show.ramps, 3, 1, 2, 0);
  for (auto _ : state) {
    scene->draw_frame(show);
    setup.bench.convert();
    benchmark::DoNotOptimize(setup.bench.screen.data());
    benchmark::ClobberMemory();
  }
}

void ball(benchmark::State& state) { scene_frame<vesk::BallScene>(state, 50, false); }
BENCHMARK(ball)->Name("scene/ball");

void waves(benchmark::State& state) { scene_frame<vesk::WavesScene>(state, 63, true); }
BENCHMARK(waves)->Name("scene/waves");

void tunnel(benchmark::State& state) { scene_frame<vesk::TunnelScene>(state, 76, false); }
BENCHMARK(tunnel)->Name("scene/tunnel");

void rotozoom(benchmark::State& state) { scene_frame<vesk::RotozoomScene>(state, 89, false); }
BENCHMARK(rotozoom)->Name("scene/rotozoom");

}  // namespace
