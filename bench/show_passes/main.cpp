// The show's own work, computed offline as a capture computes it (every pass
// drawn, nothing written, no sound) on the capture clock at 60 passes a
// second, from the start to the end of the credits' first round: the floor
// that bench/window_show_cpu.sh holds the window's processor time against.
// Prints, per loop of the timeline, its first pass and the process's
// processor seconds then, and the same at the round's end.
// With --paced, each pass waits for its turn at 60 a second, as the window
// paces them: the same work, started each time after a wait.
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "base/dialogs.h"
#include "base/music.h"
#include "base/offline_display.h"
#include "timeline/timeline.h"

namespace {

double process_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vesk;
  constexpr int32_t kFps = 60;
  const bool paced = argc > 1 && std::strcmp(argv[1], "--paced") == 0;
  const auto start = std::chrono::steady_clock::now();
  CaptureClock clock(kFps);
  OfflineDisplay display(clock, {}, -1);
  SilentMusic music;
  StderrDialogs dialogs;
  auto show = std::make_unique<Show>(Platform{display, clock, music, dialogs});
  auto scenes = std::make_unique<Scenes>();
  ShowEngine engine(*show, *scenes);
  // "row NAME PASS SECONDS": the loop's first pass is PASS, and the process
  // had used SECONDS before it. The loading screen's first pass also
  // prepares every scene's tables: "prepared PASS SECONDS" follows it.
  std::printf("row start-up 0 %.6f\n", process_seconds());
  int32_t row = -1;
  bool prepared = false;
  while (scenes->finale.rounds() == 0) {
    const bool loop = engine.passes() >= kStartUpPasses;
    if (loop && engine.next_pass_row() != row) {
      row = engine.next_pass_row();
      std::printf("row %.*s %lld %.6f\n", static_cast<int>(scene_name(row).size()),
                  scene_name(row).data(), static_cast<long long>(engine.passes()),
                  process_seconds());
    }
    if (!engine.step()) break;
    if (loop && !prepared) {
      prepared = true;
      std::printf("prepared %lld %.6f\n", static_cast<long long>(engine.passes()),
                  process_seconds());
    }
    show->present();
    if (paced) {
      std::this_thread::sleep_until(
          start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                      std::chrono::duration<double>(static_cast<double>(engine.passes()) / kFps)));
    }
  }
  if (scenes->finale.rounds() == 0) {
    std::fprintf(stderr, "vesk-show-passes: the show ended before the credits went round\n");
    return 1;
  }
  // The pass that started the music: a window run's clock to line up with.
  std::printf("music %lld\n", static_cast<long long>(engine.music_start_pass()));
  std::printf("end %lld %.6f\n", static_cast<long long>(engine.passes()), process_seconds());
  return 0;
}
