#pragma once
// What a person watching can do to the show, as a media player offers it:
// seek, skip between scenes, change the volume. Written once beside the show;
// each platform turns its own keys and buttons into these actions and shows
// the status it gets back.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vesk {

enum class PlayerAction {
  back,            // 5 s earlier
  forward,         // 5 s later
  back_short,      // 1 s earlier
  forward_short,   // 1 s later
  frame_back,      // the frame before
  frame_forward,   // the frame after
  previous_scene,  // this scene's start, or the one before within its first seconds
  next_scene,      // the next scene's start
  home,            // the show's start
  end,             // the finale's start
  volume_up,
  volume_down,
  mute,            // mute or sound again
};

// Where the show is, for an overlay or a control bar.
struct PlayerStatus {
  int64_t frame = 0;   // the frame on screen, on the capture clock
  int64_t length = 0;  // frames up to the end of the credits' first round
  int32_t fps = 60;
  int32_t scene = -1;  // the timeline's loop on screen, -1 before the first
  std::string_view scene_name;
  int32_t volume = 100;  // the user's, 0..100
  bool muted = false;
};

// The user's volume changes in these steps.
inline constexpr int32_t kVolumeStep = 10;

// "1:23 / 1:48": the frame's time and the show's length, whole seconds.
void format_times(char* out, size_t size, const PlayerStatus& status);
// What an action did, in a few words: "+5 s", "Scene: bump", "Volume 80%".
void describe_action(char* out, size_t size, PlayerAction action, const PlayerStatus& status);

class PlayerControls {
 public:
  virtual ~PlayerControls() = default;
  // Carries the action out at once. After a seek the frame buffer holds the
  // picture of the new point, drawn and ready to present (also while paused).
  // True when the picture changed.
  virtual bool act(PlayerAction action) = 0;
  virtual PlayerStatus status() const = 0;
};

}  // namespace vesk
