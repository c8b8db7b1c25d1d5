// The show in a browser: the page calls one of these (web/page.js) and waits
// for it; the show's loops suspend in each present while the browser runs.
#include <cstdint>
#include <memory>
#include <string>

#include "base/music.h"
#include "base/resources.h"
#include "base/start_point.h"
#include "base/steady_clock.h"
#include "timeline/seek.h"
#include "timeline/timeline.h"
#include "web/canvas_display.h"
#include "web/frame_display.h"
#include "web/page.h"
#include "web/page_dialogs.h"
#include "web/pass_record.h"
#include "web/skip_turns.h"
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

// The show as a person sees it, with its music; from the start of the scene
// named `start` (a name in the timeline) when that is not empty, the show
// before it run unseen. Returns the exit status, 2 for an unknown scene.
extern "C" int vesk_play_live(const char* start_scene) {
  CanvasDisplay display(kFps);
  SteadyClock clock;
  WebAudioMusic music(find_resource(kMusicResource));
  music.keep_in_step_with(clock);
  PageDialogs dialogs;
  StartPoint start(kFps, clock, display, music);
  SkipTurnsClock show_clock(start);
  auto show = std::make_unique<Show>(Platform{start.display(), show_clock, start.music(), dialogs});
  auto scenes = std::make_unique<Scenes>();
  ShowEngine engine(*show, *scenes);
  if (start_scene[0] != '\0') {
    const int32_t scene = scene_number_named(start_scene);
    if (scene < 0) return 2;
    start.skip();
    if (!seek_to_row(engine, start.skip_clock(), nullptr, scene) || !start.go_live()) {
      shut_down(*show);
      display.close();
      return engine.ended() ? engine.status() : kExitFailure;
    }
  }
  while (engine.step()) show->present();
  display.close();
  return engine.status();
}

// The show on the capture clock, silent, until frame `frame` is on the canvas.
// Returns the exit status, or 1 when the show ended before that frame.
extern "C" int vesk_play_frame(int frame) {
  if (frame < 0) return 1;
  CaptureClock clock(kFps);
  CanvasFrameDisplay display(clock, frame);
  SilentMusic music;
  PageDialogs dialogs;
  const int32_t status = play(display, clock, music, dialogs);
  if (status != kExitSuccess) return status;
  return display.frame_shown() ? 0 : 1;
}

// The show recorded pass by pass (web/pass_record.h): milliseconds per pass
// of each scene, a hash of every frame and one of the music; empty when the
// show ended early.
extern "C" const char* vesk_pass_record() {
  static std::string report;
  CaptureClock clock(kRecordFps);
  PassRecord display(clock, [] { browser_turn(); });
  SilentMusic music;
  StderrDialogs dialogs;
  play(display, clock, music, dialogs);
  report = display.complete() ? display.report() + music_record(kMusicRecordSeconds) + tape_record() : std::string();
  return report.c_str();
}
