// Milliseconds per pass of each scene on this machine, as the page's ?passes
// measures them in the browser (web/pass_times.h): tests/browser/passes.mjs
// runs both and gives the ratios.
#include <cstdio>
#include <memory>

#include "base/music.h"
#include "timeline/timeline.h"
#include "web/pass_times.h"

int main() {
  using namespace vesk;
  CaptureClock clock(kPassTimesFps);
  PassTimes display(clock, nullptr);
  SilentMusic music;
  StderrDialogs dialogs;
  auto show = std::make_unique<Show>(Platform{display, clock, music, dialogs});
  auto scenes = std::make_unique<Scenes>();
  run_show(*show, *scenes);
  if (!display.complete()) {
    std::fprintf(stderr, "vesk-pass-times: the show ended before the last scene's sample\n");
    return 1;
  }
  std::fputs(display.report().c_str(), stdout);
  return 0;
}
