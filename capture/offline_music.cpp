#include "capture/offline_music.h"

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {
constexpr size_t kChunk = 4096;  // frames rendered at a time
}

MusicFailure OfflineMusic::prepare() {
  if (libopenmpt_version() < oldest_version_) return MusicFailure::version;
  if (!player_.load(module_)) return MusicFailure::load;
  chunk_.resize(kChunk * 2);
  return MusicFailure::none;
}

void OfflineMusic::catch_up() {
  // Each present renders up to where the next frame begins, so the track
  // stands there in every pass; anywhere else, the clock has jumped (a seek)
  // and the sound track goes on from the frame being made now.
  position_ = frame_start_sample(clock_.presents(), clock_.fps());
}

void OfflineMusic::start_from(double seconds) {
  catch_up();
  if (!player_.loaded()) return;
  // As far as the sound track has gone since the music started, as the
  // capture clock counts frames.
  const int64_t now = clock_.presents();
  const int64_t start = now - std::max<int64_t>(0, std::llround(seconds * clock_.fps()));
  player_.seek_frame(track_sample(now) - track_sample(start));
  playing_ = true;
}

int64_t OfflineMusic::track_sample(int64_t frame) const {
  // Frames before the capture's first count on the same grid, rounded down.
  const int64_t product = frame * kMusicRate;
  const int64_t fps = clock_.fps();
  return product >= 0 ? product / fps : -((-product + fps - 1) / fps);
}

void OfflineMusic::stop() {
  catch_up();
  playing_ = false;
}

void OfflineMusic::set_volume(int32_t volume) {
  catch_up();
  volume_ = volume;
}

void OfflineMusic::stop_and_free() {
  catch_up();
  playing_ = false;
  player_.free();
}

void OfflineMusic::render_until(int64_t sample, std::vector<int16_t>& out) {
  render_to(sample, out);
}

void OfflineMusic::render_to(int64_t sample, std::vector<int16_t>& out) {
  if (chunk_.empty()) chunk_.resize(kChunk * 2);
  while (position_ < sample) {
    const size_t frames = static_cast<size_t>(std::min<int64_t>(sample - position_, kChunk));
    if (playing_) {
      player_.render(chunk_.data(), frames, volume_gain(volume_));
      for (size_t i = 0; i < frames * 2; ++i) out.push_back(to_sample(chunk_[i]));
    } else {
      out.insert(out.end(), frames * 2, 0);
    }
    position_ += static_cast<int64_t>(frames);
  }
}

}  // namespace vesk
