#pragma once
// The music as a capture hears it: sound rendered on demand, sample by
// sample in step with the frames.

#include <cstdint>
#include <vector>

#include "base/music.h"

namespace vesk {

// The first sample of frame n's stretch of the sound track at `fps` frames
// per second: n x 44100 / fps, rounded down.
inline int64_t frame_start_sample(int64_t frame, int32_t fps) {
  return frame * kMusicRate / fps;
}

class SoundTrack {
 public:
  virtual ~SoundTrack() = default;
  // Appends interleaved 16-bit stereo from where the track stands up to, not
  // including, `sample`.
  virtual void render_until(int64_t sample, std::vector<int16_t>& out) = 0;
};

}  // namespace vesk
