#pragma once
// What the scene benchmarks share: a show on offline parts, and the present's
// conversion of a finished frame to the 32-bit screen format.

#include <cstring>
#include <memory>
#include <vector>

#include "display/offline_display.h"
#include "music/music.h"
#include "shell/show.h"

namespace vesk::bench {

struct BenchShow {
  CaptureClock clock{60};
  OfflineDisplay display{clock, {}, -1};
  SilentMusic music;
  StderrDialogs dialogs;
  std::unique_ptr<Show> show = std::make_unique<Show>(Platform{display, clock, music, dialogs});
  std::vector<uint32_t> screen = std::vector<uint32_t>(kScreenPixels);

  // The present's work for a 32-bit red-high screen: one copy of the frame.
  void convert() {
    std::memcpy(screen.data(), show->frame.data(), sizeof(uint32_t) * kScreenPixels);
  }
};

}  // namespace vesk::bench
