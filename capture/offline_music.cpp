#include "capture/offline_music.h"

#include <algorithm>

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
  render_to(frame_start_sample(clock_.presents(), clock_.fps()), pending_);
}

void OfflineMusic::start_from(double seconds) {
  catch_up();
  player_.seek(seconds);
  playing_ = player_.loaded();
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
  out.insert(out.end(), pending_.begin(), pending_.end());
  pending_.clear();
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
