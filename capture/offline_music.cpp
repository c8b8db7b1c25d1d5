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
  fresh_ = true;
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
  // The frames the music has played by now, as the capture clock counts them.
  const int64_t frames = std::max<int64_t>(0, std::llround(seconds * clock_.fps()));
  if (!fresh_ && !player_.load(module_)) return;
  player_.restart();
  fresh_ = false;
  replay(frames);
  playing_ = true;
}

void OfflineMusic::replay(int64_t frames) {
  if (chunk_.empty()) chunk_.resize(kChunk * 2);
  const int64_t now = clock_.presents();
  const int32_t fps = clock_.fps();
  // Frame numbers before the capture's first are counted on the same grid.
  auto sample_of = [fps](int64_t frame) {
    const int64_t product = frame * kMusicRate;
    return product >= 0 ? product / fps : -((-product + fps - 1) / fps);
  };
  for (int64_t n = now - frames; n < now; ++n) {
    // Each frame's stretch in the pieces render_to would have cut it into.
    int64_t left = sample_of(n + 1) - sample_of(n);
    while (left > 0) {
      const size_t piece = static_cast<size_t>(std::min<int64_t>(left, kChunk));
      player_.render(chunk_.data(), piece, 1.0f);
      left -= static_cast<int64_t>(piece);
    }
  }
}

void OfflineMusic::set_volume(int32_t volume) {
  catch_up();
  volume_ = volume;
}

void OfflineMusic::stop_and_free() {
  catch_up();
  playing_ = false;
  fresh_ = false;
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
