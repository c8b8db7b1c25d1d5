#pragma once
// What the scene benchmarks share: a show on offline parts, and the present's
// conversion of a finished frame to the 32-bit screen format.

#include <memory>
#include <vector>

#include "base/music.h"
#include "base/offline_display.h"
#include "base/show.h"
#include "window/pixel_format.h"

namespace vesk::bench {

struct BenchShow {
  CaptureClock clock{60};
  OfflineDisplay display{clock, {}, -1};
  SilentMusic music;
  StderrDialogs dialogs;
  std::unique_ptr<Show> show = std::make_unique<Show>(Platform{display, clock, music, dialogs});
  std::vector<uint32_t> screen = std::vector<uint32_t>(kScreenPixels);

  // The present's work for a 32-bit red-high screen, row by row through its
  // converter.
  RowConverter red_high_copy = choose(32, 0xFF0000, 0xFF00, 0xFF);
  void convert() {
    convert_picture(red_high_copy, show->frame.data(), kScreenWidth, kScreenHeight, screen.data(),
                    kScreenWidth * 4);
  }
};

}  // namespace vesk::bench
