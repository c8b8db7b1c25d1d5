#pragma once
// The music for a capture: the same engine as on a sound device, rendered
// offline in step with the capture clock. Music that starts in the pass that
// presents frame n starts at sample n x 44100 / fps of the sound track, and a
// volume set in that pass holds from the same sample on.
//
// A start from a later point plays what a run that had played the music
// all along plays there: the music rendered afresh from its beginning up to
// the point.

#include <cstdint>
#include <span>
#include <vector>

#include "base/music.h"
#include "base/offline_display.h"
#include "capture/sound_track.h"
#include "openmpt/module_player.h"

namespace vesk {

class OfflineMusic final : public Music, public SoundTrack {
 public:
  OfflineMusic(const CaptureClock& clock, std::span<const uint8_t> module,
               uint32_t oldest_version = kOldestLibopenmpt)
      : clock_(clock), module_(module), oldest_version_(oldest_version) {}

  // No device to open: only the engine's version and the module can fail.
  MusicFailure prepare() override;
  void start_from(double seconds) override;
  void stop() override;
  void set_volume(int32_t volume) override;
  void stop_and_free() override;

  void render_until(int64_t sample, std::vector<int16_t>& out) override;

 private:
  // Puts the track at the first sample of the frame being made now.
  void catch_up();
  void render_to(int64_t sample, std::vector<int16_t>& out);
  // The first sample of frame n's stretch of the sound track, for any n.
  int64_t track_sample(int64_t frame) const;

  const CaptureClock& clock_;
  std::span<const uint8_t> module_;
  uint32_t oldest_version_;
  ModulePlayer player_;
  bool playing_ = false;
  int32_t volume_ = 100;
  int64_t position_ = 0;  // samples rendered so far
  std::vector<float> chunk_;
};

}  // namespace vesk
