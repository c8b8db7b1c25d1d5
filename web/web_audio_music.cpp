#include "web/web_audio_music.h"

#include <algorithm>

#include "web/page.h"

namespace vesk {

namespace {
// The music the page's sound output is asking for, if any.
WebAudioMusic* current = nullptr;
}  // namespace

MusicFailure WebAudioMusic::prepare() {
  if (libopenmpt_version() < oldest_version_) return MusicFailure::version;
  if (page_open_audio() == 0) return MusicFailure::device;
  audio_ = true;
  block_.assign(static_cast<size_t>(kMostFrames) * 2, 0.0f);
  if (!player_.load(module_)) return MusicFailure::load;
  current = this;
  return MusicFailure::none;
}

void WebAudioMusic::start_from(double seconds) {
  if (!audio_ || !player_.loaded()) return;
  player_.seek(seconds);
  playing_ = true;
  page_start_audio();
}

void WebAudioMusic::set_volume(int32_t volume) { volume_ = volume; }

void WebAudioMusic::stop_and_free() {
  if (audio_) page_stop_audio();
  playing_ = false;
  if (current == this) current = nullptr;
  player_.free();
  audio_ = false;
}

const float* WebAudioMusic::render(int32_t frames) {
  const size_t n = static_cast<size_t>(std::clamp(frames, 0, kMostFrames));
  if (playing_) {
    player_.render(block_.data(), n, volume_gain(volume_));
  } else {
    std::fill(block_.begin(), block_.begin() + static_cast<std::ptrdiff_t>(n * 2), 0.0f);
  }
  return block_.data();
}

}  // namespace vesk

// Called by the page for every block its sound output plays; null when no
// music is prepared.
extern "C" const float* vesk_render_music(int frames) {
  return vesk::current != nullptr ? vesk::current->render(frames) : nullptr;
}
