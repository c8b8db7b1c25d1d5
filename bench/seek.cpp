// Seeks: filling the saved states of the show up to the end of the credits'
// first round, and seeks to frames spread over all of it once they are kept.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <vector>

#include "base/dialogs.h"
#include "base/offline_display.h"
#include "timeline/seek.h"

namespace {

using namespace vesk;

// The first round of the credits ends near this frame at 60 passes a second.
constexpr int64_t kFirstRoundEnd = 22200;

// This thread's processor time: on a machine shared with other work the wall
// clock also counts the waits for a core.
double thread_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

void seek_fill(benchmark::State& state) {
  size_t bytes = 0;
  size_t count = 0;
  for (auto _ : state) {
    SavedStates states(60);
    fill_states(states);
    bytes = states.size_in_bytes();
    count = states.count();
  }
  state.counters["states"] = static_cast<double>(count);
  state.counters["MB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
}
BENCHMARK(seek_fill)->Name("seek/fill")->Unit(benchmark::kMillisecond)->Iterations(1);

// A seek to each of a fixed spread of frames, in a scrambled order; the
// median and the worst of them as counters (ms).
void seek_any_frame(benchmark::State& state) {
  SavedStates states(60);
  fill_states(states);
  UnseenShow unseen(60);
  Engine& engine = unseen.engine;
  CaptureClock& clock = unseen.clock;
  const Show& show = *unseen.show;
  seek(engine, clock, &states, 20);

  std::vector<int64_t> targets;
  for (int64_t f = 11; f < kFirstRoundEnd; f += 97) targets.push_back(f);
  // A fixed scramble: forwards and backwards, near and far.
  for (size_t i = 0; i < targets.size(); ++i) std::swap(targets[i], targets[(i * 7919) % targets.size()]);

  std::vector<double> ms;
  std::vector<double> cpu_ms;
  for (auto _ : state) {
    ms.clear();
    cpu_ms.clear();
    for (const int64_t target : targets) {
      const auto t0 = std::chrono::steady_clock::now();
      const double c0 = thread_ms();
      seek(engine, clock, &states, target);
      engine.step();
      const double c1 = thread_ms();
      const auto t1 = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(show.frame.data());
      ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
      cpu_ms.push_back(c1 - c0);
    }
  }
  std::sort(ms.begin(), ms.end());
  std::sort(cpu_ms.begin(), cpu_ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["worst_ms"] = ms.back();
  state.counters["cpu_median_ms"] = cpu_ms[cpu_ms.size() / 2];
  state.counters["cpu_worst_ms"] = cpu_ms.back();
  state.counters["seeks"] = static_cast<double>(ms.size());
}
BENCHMARK(seek_any_frame)->Name("seek/any_frame")->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
