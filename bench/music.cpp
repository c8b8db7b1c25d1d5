// The music at a start from any point: how long the tape takes to render
// (after which every point plays at once), reading a device buffer from it,
// and the capture's start, which renders the song afresh up to the point.
#include <benchmark/benchmark.h>

#include <vector>

#include "base/offline_display.h"
#include "base/resources.h"
#include "capture/offline_music.h"
#include "openmpt/song_tape.h"

namespace {

void tape_fill(benchmark::State& state) {
  vesk::SongTape tape;
  for (auto _ : state) {
    tape.load(vesk::find_resource(vesk::kMusicResource));
    while (!tape.fill(1 << 20)) {
    }
    benchmark::DoNotOptimize(tape.ready());
  }
  state.counters["bytes"] = static_cast<double>(tape.bytes_used());
}
BENCHMARK(tape_fill)->Name("music/tape_fill")->Unit(benchmark::kMillisecond)->Iterations(3);

void tape_read(benchmark::State& state) {
  vesk::SongTape tape;
  tape.load(vesk::find_resource(vesk::kMusicResource));
  while (!tape.fill(1 << 20)) {
  }
  std::vector<float> buffer(1024 * 2);
  int64_t position = 1766205;
  for (auto _ : state) {
    // One buffer of the sound device, somewhere past the loop.
    tape.read(position, buffer.data(), 1024, 0.57f);
    position = (position + 7777777) % (20 * tape.loop_length());
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(tape_read)->Name("music/tape_read");

// The capture's start at `seconds` of the music, 60 frames a second.
void capture_start(benchmark::State& state) {
  const double seconds = static_cast<double>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    vesk::CaptureClock clock(60);
    vesk::OfflineMusic music(clock, vesk::find_resource(vesk::kMusicResource));
    music.prepare();
    for (int i = 0; i < 20000; ++i) clock.count_present();
    state.ResumeTiming();
    music.start_from(seconds);
    benchmark::DoNotOptimize(&music);
  }
}
BENCHMARK(capture_start)->Name("music/capture_start")->Arg(1)->Arg(138)->Arg(261)
    ->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
