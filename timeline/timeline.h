#pragma once
// Start-up, the fixed order of scenes, and shutdown.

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

namespace vesk {

inline constexpr int32_t kSceneDuration = 10000;  // ms each effect scene is given

// The loops in the order the timeline runs them; a loop's index is its scene
// number while it runs.
inline constexpr std::array<std::string_view, 9> kSceneNames = {
    "loading", "title", "bump", "rings", "ball", "waves", "tunnel", "rotozoom", "finale"};

// The scene number of a name in kSceneNames, or -1.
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
};

// Opens the display, loads the pictures under the loading frame, prepares the
// music and every scene. Returns kExitSuccess, or kExitFailure when the
// display or the music cannot be set up (the display is then left as it is).
int32_t start_up(Show& show, Scenes& scenes);
// The loading screen, the seven scenes and the finale, until one sees Escape.
void run_timeline(Show& show, Scenes& scenes);
// Stops and frees the music and closes the display (again, after the finale).
void shut_down(Show& show);

// All three: the exit status of the show.
int32_t run_show(Show& show, Scenes& scenes);

}  // namespace vesk
