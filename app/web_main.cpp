// The show in a browser: what the page (web/page.js) calls.
#include <emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "base/music.h"
#include "base/resources.h"
#include "app/web_player.h"
#include "base/steady_clock.h"
#include "timeline/seek.h"
#include "timeline/timeline.h"
#include "web/frame_display.h"
#include "web/page.h"
#include "web/page_dialogs.h"
#include "web/pass_record.h"

namespace {

using namespace vesk;

constexpr int32_t kFps = kPageFps;
// Milliseconds of each animation frame, from its start, that may go to
// filling the states.
constexpr double kIdleWhilePlaying = 10.0;
constexpr double kIdleWhileWaiting = 25.0;
// Milliseconds of each animation frame the test modes compute in.
constexpr double kTestSlice = 40.0;

std::unique_ptr<PagePlayer> g_player;
bool g_player_ended = false;
bool g_loop_running = false;
bool g_filling = false;  // the page has asked for the states
uintptr_t g_loop = 0;      // the running loop's number
double g_last_tick = 0.0;  // when it last ran
double g_last_animation_frame = -1e9;
double g_volume = 1.0;
bool g_muted = false;

PageStates& page_states() {
  static PageStates states;
  return states;
}

// A show of the test modes: silent, on the capture clock, on a display of
// their own.
template <class TestDisplay>
struct TestShow {
  template <class... Args>
  explicit TestShow(int32_t fps, Args&&... args) : clock(fps), display(clock, args...) {}
  CaptureClock clock;
  TestDisplay display;
  SilentMusic music;
  StderrDialogs dialogs;
  std::unique_ptr<Show> show = std::make_unique<Show>(Platform{display, clock, music, dialogs});
  std::unique_ptr<Scenes> scenes = std::make_unique<Scenes>();
  ShowEngine engine{*show, *scenes};
};

struct FrameRun : TestShow<CanvasFrameDisplay> {
  explicit FrameRun(int64_t frame) : TestShow(kFps, frame), frame(frame) {}
  int64_t frame;

  // A slice of the seek, then the frame: false once done.
  bool animation_frame(double deadline) {
    const bool reached = frame >= 0 && seek(engine, clock, nullptr, frame, [deadline] {
      return emscripten_get_now() >= deadline;
    });
    if (reached && engine.passes() < frame) return true;
    if (reached && engine.step()) show->present();
    shut_down(*show);
    page_show_ended(display.frame_shown() ? kExitSuccess : 1);
    return false;
  }
};

struct PassRun : TestShow<PassRecord> {
  PassRun() : TestShow(kRecordFps, nullptr) {}

  // Passes until the deadline: false once the record is handed over.
  bool animation_frame(double deadline) {
    // The time between two slices is the browser's, not the show's.
    display.resume();
    while (emscripten_get_now() < deadline) {
      if (!engine.step()) {
        const std::string report = display.complete() ? display.report() +
                                   music_record(kMusicRecordSeconds) + tape_record() : std::string();
        page_pass_record(report.c_str());
        return false;
      }
      show->present();
    }
    return true;
  }
};

std::unique_ptr<FrameRun> g_frame_run;
std::unique_ptr<PassRun> g_pass_run;

// The page's one loop: each animation frame of the browser, the live show's
// pass when one is due, then the idle time fills the saved states that make
// seeks fast.
EM_BOOL tick(double time) {
  g_last_tick = emscripten_get_now();
  // The test modes have the page to themselves.
  if (g_frame_run != nullptr && !g_frame_run->animation_frame(time + kTestSlice)) g_frame_run.reset();
  if (g_pass_run != nullptr && !g_pass_run->animation_frame(time + kTestSlice)) g_pass_run.reset();
  if (g_frame_run != nullptr || g_pass_run != nullptr) return EM_TRUE;
  if (g_frame_run == nullptr && g_pass_run == nullptr && g_player == nullptr &&
      !g_filling) {
    g_loop_running = false;
    return EM_FALSE;
  }
  if (g_player != nullptr && !g_player_ended) {
    if (!g_player->animation_frame(emscripten_get_now())) {
      g_player_ended = true;
      page_show_ended(g_player->status());
    }
  }
  // A little headroom for the browser's own work in each frame; more while
  // nobody watches the show.
  const bool watched = g_player != nullptr && !g_player_ended;
  const double deadline = time + (watched ? kIdleWhilePlaying : kIdleWhileWaiting);
  // Music that waits for its tape is heard first.
  page_states().fill_until(deadline, watched && g_player->music_waiting());
  g_loop_running = watched || !page_states().done();
  return g_loop_running ? EM_TRUE : EM_FALSE;
}

EM_BOOL animation_frame(double time, void* loop) {
  // A loop the page has replaced (see vesk_wake) stops here.
  if (reinterpret_cast<uintptr_t>(loop) != g_loop) return EM_FALSE;
  g_last_animation_frame = emscripten_get_now();
  return tick(time);
}

// Stands in for the animation frames while the browser gives none to a page
// it shows, and stops once they are back.
EM_BOOL timer_tick(double, void* loop) {
  if (reinterpret_cast<uintptr_t>(loop) != g_loop) return EM_FALSE;
  const double now = emscripten_get_now();
  if (now - g_last_animation_frame < 100.0) return EM_FALSE;
  return tick(now);
}

void run_loop() {
  if (g_loop_running) return;
  g_loop_running = true;
  g_last_tick = emscripten_get_now();
  emscripten_request_animation_frame_loop(animation_frame, reinterpret_cast<void*>(++g_loop));
}

// Seconds as plain decimal digits ("40", "12.5"), or -1.
double seconds_in(std::string_view text) {
  if (text.empty() || text.size() > 12) return -1.0;
  int32_t points = 0;
  for (char c : text) {
    if (c == '.') {
      ++points;
    } else if (c < '0' || c > '9') {
      return -1.0;
    }
  }
  if (points > 1 || text == ".") return -1.0;
  return std::strtod(std::string(text).c_str(), nullptr);
}

}  // namespace

// The page is ready: the states for seeks are filled in its idle time from now.
extern "C" void vesk_page_ready() {
  g_filling = true;
  run_loop();
}

// A hidden page gets no animation frames, and a browser that froze it may
// give it back without them: the page calls this now and then, and a loop
// that has not run for a while goes on at the pace of a timer (as slow as the
// browser keeps a hidden page's timers) until animation frames come again.
// So the show keeps its music, its keys and its end in a background tab.
extern "C" void vesk_wake() {
  if (g_loop_running && emscripten_get_now() - g_last_tick > 500.0) {
    g_loop_running = false;
    run_loop();
    emscripten_set_timeout_loop(timer_tick, 1000.0 / kFps, reinterpret_cast<void*>(g_loop));
  }
}

// The show as a person sees it, with its music, one pass per animation frame
// of the browser. `start` is where it begins: empty for its start, the name of
// a loop of the timeline, or seconds of its clock. Returns 0 once started (the
// page hears of the end through page_show_ended), 2 for an unknown start.
extern "C" int vesk_play_live(const char* start) {
  g_filling = true;
  const std::string_view at(start);
  const int32_t row = at.empty() ? -1 : scene_number_named(at);
  const double seconds = at.empty() || row >= 0 ? -1.0 : seconds_in(at);
  if (!at.empty() && row < 0 && seconds < 0.0) return 2;
  g_player.reset();
  g_player = std::make_unique<PagePlayer>(page_states());
  g_player_ended = false;
  g_player->set_volume(g_volume);
  g_player->set_muted(g_muted);
  if (row >= 0) g_player->core().request_scene(row);
  if (seconds >= 0.0) g_player->core().request_seek(frame_at_seconds(seconds, kPageFps));
  run_loop();
  return 0;
}

// The player's requests: each is applied between two passes.

// Puts the show at `frame` of its clock (60 a second), clamped to the show;
// a paused show stays paused and shows the new picture.
extern "C" void vesk_seek(int frame) {
  if (g_player == nullptr || g_player_ended) return;
  PlayerCore& core = g_player->core();
  core.request_seek(core.length_known() ? std::min<int64_t>(frame, core.length()) : frame);
}

// The same to the first pass of scene `row` (vesk_scenes' order).
extern "C" void vesk_seek_scene(int row) {
  if (g_player != nullptr && !g_player_ended) g_player->core().request_scene(row);
}

// One of the player's actions, by name: "back", "forward" (5 s),
// "back-short", "forward-short" (1 s), "frame-back", "frame-forward",
// "previous-scene", "next-scene", "home", "end", "volume-up", "volume-down",
// "mute". 1 when it changes the picture or the sound, 0 when there was
// nothing to do (the last scene has no next), -1 for an unknown name.
extern "C" int vesk_act(const char* name) {
  static constexpr std::pair<std::string_view, PlayerAction> kActions[] = {
      {"back", PlayerAction::back},
      {"forward", PlayerAction::forward},
      {"back-short", PlayerAction::back_short},
      {"forward-short", PlayerAction::forward_short},
      {"frame-back", PlayerAction::frame_back},
      {"frame-forward", PlayerAction::frame_forward},
      {"previous-scene", PlayerAction::previous_scene},
      {"next-scene", PlayerAction::next_scene},
      {"home", PlayerAction::home},
      {"end", PlayerAction::end},
      {"volume-up", PlayerAction::volume_up},
      {"volume-down", PlayerAction::volume_down},
      {"mute", PlayerAction::mute},
  };
  for (const auto& [known, action] : kActions) {
    if (known != name) continue;
    if (g_player == nullptr || g_player_ended) return 0;
    PlayerCore& core = g_player->core();
    const PlayerStatus before = core.status();
    const bool seeks = core.act(action);
    const PlayerStatus after = core.status();
    // The volume keys tell the listener's volume back for the next run.
    g_volume = after.volume / 100.0;
    g_muted = after.muted;
    return seeks || after.volume != before.volume || after.muted != before.muted ? 1 : 0;
  }
  return -1;
}

extern "C" void vesk_set_paused(int paused) {
  if (g_player != nullptr) g_player->set_paused(paused != 0);
}

// The listener's volume, 0..1, times the show's own.
extern "C" void vesk_set_volume(double volume) {
  g_volume = std::clamp(volume, 0.0, 1.0);
  if (g_player != nullptr) g_player->set_volume(g_volume);
}

extern "C" void vesk_set_muted(int muted) {
  g_muted = muted != 0;
  if (g_player != nullptr) g_player->set_muted(g_muted);
}

// {"frame":F,"length":L,"fps":60,"scene":"NAME","paused":B,"volume":V,
//  "muted":B,"ended":B,"status":S,"seeking":B}: the frame of the clock on the
// canvas (during a seek, the one it goes to, once that is known) and its
// scene, the frame at the end of the credits' first round (0 until the page
// has computed it), ...
extern "C" const char* vesk_player_state() {
  static std::string state;
  if (g_player != nullptr) {
    state = g_player->state_json();
  } else {
    const IdleFilling& fill = page_states().filling();
    char text[256];
    std::snprintf(text, sizeof text,
                  "{\"frame\":0,\"length\":%lld,\"fps\":%d,\"scene\":\"%.*s\",\"paused\":false,"
                  "\"volume\":%.17g,\"muted\":%s,\"ended\":false,\"status\":0,\"seeking\":false}",
                  static_cast<long long>(fill.done() ? fill.last_pass() : 0), kPageFps,
                  static_cast<int>(scene_name(0).size()), scene_name(0).data(), g_volume,
                  g_muted ? "true" : "false");
    state = text;
  }
  return state.c_str();
}

// [{"name":"loading","frame":0},...]: each loop's first frame, as a seek to
// it lands; -1 for those the page has not computed yet.
extern "C" const char* vesk_scenes() {
  static std::string scenes;
  scenes = "[";
  for (int32_t row = 0; row < kSceneCount; ++row) {
    char entry[80];
    std::snprintf(entry, sizeof entry, "%s{\"name\":\"%.*s\",\"frame\":%lld}", row > 0 ? "," : "",
                  static_cast<int>(scene_name(row).size()), scene_name(row).data(),
                  static_cast<long long>(page_states().filling().states().row_start(row)));
    scenes += entry;
  }
  scenes += "]";
  return scenes.c_str();
}

// ?frame=N: the show on the capture clock, silent, put at frame N by a seek
// (a slice of it per animation frame), which is then drawn onto the canvas.
// The page hears the end through page_show_ended: 0 once the frame is shown,
// 1 when the show ended before it.
extern "C" void vesk_play_frame(int frame) {
  g_frame_run = std::make_unique<FrameRun>(frame);
  run_loop();
}

// ?passes: the show recorded pass by pass (web/pass_record.h), a slice of
// passes per animation frame: milliseconds per pass of each scene, a hash of
// every frame and one of the music, handed to page_pass_record (empty when the
// show ended early).
extern "C" void vesk_pass_record() {
  g_pass_run = std::make_unique<PassRun>();
  run_loop();
}
