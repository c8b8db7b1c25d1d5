#pragma once
// The show's order: every loop as a row of one table, the scenes that play
// them, start-up and shut-down around them.

#include <array>
#include <cstdint>
#include <string_view>

#include "base/show.h"
#include "scenes/ball.h"
#include "scenes/bump.h"
#include "scenes/credits.h"
#include "scenes/loading_screen.h"
#include "scenes/rings.h"
#include "scenes/rotozoom.h"
#include "scenes/title.h"
#include "scenes/tunnel.h"
#include "scenes/waves.h"
#include "timeline/engine.h"

namespace vesk {

inline constexpr int32_t kSceneDuration = 10000;  // ms each effect scene is given

// The loops in the order the timeline runs them; a loop's index is its scene
// number while it runs. The names are the ones a user picks a scene by.
inline constexpr std::array<TimelineRow, 9> kTimeline = {{
    {.name = "loading", .opening = Opening::hold, .hold_end = HoldEnd::when_scene_done,
     .fade_step = kLoadingFadeStep, .fade_time = kLoadingFadeTime, .starts_music = true},
    {.name = "title", .duration = kSceneDuration, .opening = Opening::hold, .prepare_order = 0},
    {.name = "bump", .duration = kSceneDuration, .prepare_order = 2},
    {.name = "rings", .duration = kSceneDuration, .prepare_order = 4},
    {.name = "ball", .duration = kSceneDuration, .prepare_order = 1},
    {.name = "waves", .duration = kSceneDuration, .prepare_order = 5},
    {.name = "tunnel", .duration = kSceneDuration, .prepare_order = 6},
    {.name = "rotozoom", .duration = kSceneDuration, .prepare_order = 3},
    {.name = "finale", .hold_end = HoldEnd::on_escape, .escape = EscapeRule::ends_hold,
     .prepare_order = 7, .music_fade_step = kMusicFadeStep, .closes_display = true},
}};

inline constexpr int32_t kSceneCount = static_cast<int32_t>(kTimeline.size());

// The name of scene number i.
constexpr std::string_view scene_name(int32_t i) { return kTimeline[i].name; }
// The scene number of a name in the timeline, or -1.
int32_t scene_number_named(std::string_view name);

// Every scene with its tables; made once, large, so it lives on the heap.
struct Scenes {
  LoadingScreen loading;
  TitleScene title;
  BumpScene bump;
  RingsScene rings;
  BallScene ball;
  WavesScene waves;
  TunnelScene tunnel;
  RotozoomScene rotozoom;
  Finale finale;

  // In the order of kTimeline.
  std::array<Scene*, kSceneCount> list{&loading, &title,  &bump,     &rings, &ball,
                                       &waves,   &tunnel, &rotozoom, &finale};

  Scenes() = default;
  Scenes(const Scenes&) = delete;
  Scenes& operator=(const Scenes&) = delete;
};

// The whole show, start-up included, as a pass engine.
class ShowEngine : public Engine {
 public:
  ShowEngine(Show& show, Scenes& scenes) : Engine(show, kTimeline, scenes.list) {}
};

// The whole show presented pass by pass on the show's display: the exit status.
int32_t run_show(Show& show, Scenes& scenes);

}  // namespace vesk
