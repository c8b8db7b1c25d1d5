/*
 * Holds the music calls that need more than forwarding: reporting a failed prepare and limiting
 * the volume.
 */
#include "base/show.h"

namespace vesk {

bool Show::prepare_music() {
  const char* message = nullptr;
  switch (music.prepare()) {
    case MusicFailure::none: return true;
    case MusicFailure::version: message = kMusicVersionMessage; break;
    case MusicFailure::device: message = kMusicDeviceMessage; break;
    case MusicFailure::load: message = kMusicLoadMessage; break;
  }
  dialogs.error(kMusicCaption, message);
  music.stop_and_free();
  return false;
}

// The fraction is kept but not sent: 42.5 is stored, and the engine gets 42.
void Show::set_volume(double v) {
  if (v < 0) v = 0;
  if (v > 100) v = 100;
  music_volume = v;
  music.set_volume(nearest(v));
}

}  // namespace vesk
