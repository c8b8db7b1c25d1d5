/*
 * Turns a player status and an action into short texts in the caller's buffer; snprintf cuts what
 * does not fit and still terminates it, provided size is at least 1.
 */
#include "base/player_controls.h"

#include <cstdio>

namespace vesk {

namespace {

// m:ss of the whole seconds before a frame's time.
void put_time(char* out, size_t size, int64_t frame, int32_t fps) {
  // A rate or frame of zero or less reads as 0:00, which also avoids dividing by zero; 5000 frames
  // at 60 fps give 83 s, shown as 1:23.
  const int64_t seconds = fps > 0 && frame > 0 ? frame / fps : 0;
  std::snprintf(out, size, "%lld:%02lld", static_cast<long long>(seconds / 60),
                static_cast<long long>(seconds % 60));
}

}  // namespace

void format_times(char* out, size_t size, const PlayerStatus& status) {
  char now[24];
  char length[24];
  put_time(now, sizeof now, status.frame, status.fps);
  put_time(length, sizeof length, status.length, status.fps);
  std::snprintf(out, size, "%s / %s", now, length);
}

void describe_action(char* out, size_t size, PlayerAction action, const PlayerStatus& status) {
  // A string_view promises no terminator, so the name's length goes along as the precision of
  // %.*s.
  const int name_length = static_cast<int>(status.scene_name.size());
  const char* name = status.scene_name.data();
  switch (action) {
    case PlayerAction::back: std::snprintf(out, size, "-5 s"); return;
    case PlayerAction::forward: std::snprintf(out, size, "+5 s"); return;
    case PlayerAction::back_short: std::snprintf(out, size, "-1 s"); return;
    case PlayerAction::forward_short: std::snprintf(out, size, "+1 s"); return;
    case PlayerAction::frame_back: std::snprintf(out, size, "Frame back"); return;
    case PlayerAction::frame_forward: std::snprintf(out, size, "Frame forward"); return;
    case PlayerAction::previous_scene:
    case PlayerAction::next_scene:
    case PlayerAction::home:
    case PlayerAction::end:
      // Names the scene in status, so status must be taken after the jump to show where it led.
      std::snprintf(out, size, "Scene: %.*s", name_length, name);
      return;
    case PlayerAction::volume_up:
    case PlayerAction::volume_down:
    case PlayerAction::mute:
      if (status.muted) {
        std::snprintf(out, size, "Muted");
      } else {
        std::snprintf(out, size, "Volume %d%%", static_cast<int>(status.volume));
      }
      return;
  }
  out[0] = '\0';
}

}  // namespace vesk
