// The show recorded pass by pass on this machine, as the page's ?passes
// records it in the browser (web/pass_record.h): milliseconds per pass of
// each scene, a hash of every frame and one of the music. tests/browser/
// compares the two.
#include <cstdio>
#include <memory>

#include "base/music.h"
#include "timeline/timeline.h"
#include "web/pass_record.h"

int main() {
  using namespace vesk;
  CaptureClock clock(kRecordFps);
  PassRecord display(clock, nullptr);
  SilentMusic music;
  StderrDialogs dialogs;
  auto show = std::make_unique<Show>(Platform{display, clock, music, dialogs});
  auto scenes = std::make_unique<Scenes>();
  run_show(*show, *scenes);
  if (!display.complete()) {
    std::fprintf(stderr, "vesk-pass-record: the show ended before frame %lld\n",
                 static_cast<long long>(kLastRecordedFrame));
    return 1;
  }
  std::fputs(display.report().c_str(), stdout);
  std::fputs(music_record(kMusicRecordSeconds).c_str(), stdout);
  std::fputs(tape_record().c_str(), stdout);
  return 0;
}
