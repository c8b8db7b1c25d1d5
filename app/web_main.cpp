// The show in a browser: the page calls one of these (web/page.js) and waits
// for it; the show's loops suspend in each present while the browser runs.
#include <cstdint>
#include <memory>
#include <string>

#include "base/music.h"
#include "base/resources.h"
#include "base/steady_clock.h"
#include "timeline/timeline.h"
#include "web/canvas_display.h"
#include "web/frame_display.h"
#include "web/page.h"
#include "web/page_dialogs.h"
#include "web/pass_record.h"
#include "web/web_audio_music.h"

namespace {

using namespace vesk;

constexpr int32_t kFps = 60;

int32_t play(Display& display, Clock& clock, Music& music, Dialogs& dialogs) {
  auto show = std::make_unique<Show>(Platform{display, clock, music, dialogs});
  auto scenes = std::make_unique<Scenes>();
  return run_show(*show, *scenes);
}

}  // namespace

// The show as a person sees it, with its music. Returns the exit status.
extern "C" int vesk_play_live() {
  CanvasDisplay display(kFps);
  SteadyClock clock;
  WebAudioMusic music(find_resource(kMusicResource));
  PageDialogs dialogs;
  const int32_t status = play(display, clock, music, dialogs);
  display.close();
  return status;
}

// The show on the capture clock, silent, until frame `frame` is on the canvas.
// Returns the exit status, or 1 when the show ended before that frame.
extern "C" int vesk_play_frame(int frame) {
  CaptureClock clock(kFps);
  CanvasFrameDisplay display(clock, frame);
  SilentMusic music;
  PageDialogs dialogs;
  const int32_t status = play(display, clock, music, dialogs);
  if (status != kExitSuccess) return status;
  return display.frame_shown() ? 0 : 1;
}

// The show recorded pass by pass (web/pass_record.h): milliseconds per pass
// of each scene and a hash of every frame; empty when the show ended early.
extern "C" const char* vesk_pass_record() {
  static std::string report;
  CaptureClock clock(kRecordFps);
  PassRecord display(clock, [] { browser_turn(); });
  SilentMusic music;
  StderrDialogs dialogs;
  play(display, clock, music, dialogs);
  report = display.complete() ? display.report() : std::string();
  return report.c_str();
}
