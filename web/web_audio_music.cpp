#include "web/web_audio_music.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "web/page.h"

namespace vesk {

namespace {
// The music the page's sound output is asking for, if any.
WebAudioMusic* current = nullptr;
// The time each block may spend rendering the tape ahead, in milliseconds: a
// block lasts about 46 ms, and the show's passes need the rest.
constexpr double kFillBudget = 8.0;
}  // namespace

MusicFailure WebAudioMusic::prepare() {
  if (libopenmpt_version() < oldest_version_) return MusicFailure::version;
  if (page_open_audio() == 0) return MusicFailure::device;
  audio_ = true;
  block_.assign(static_cast<size_t>(kMostFrames) * 2, 0.0f);
  if (!tape_.load(module_)) return MusicFailure::load;
  current = this;
  return MusicFailure::none;
}

void WebAudioMusic::start_from(double seconds) {
  if (!audio_ || !tape_.loaded()) return;
  position_ = std::max<int64_t>(0, std::llround(seconds * kMusicRate));
  // The page has no thread to fill the tape beside it: a start past the tape
  // waits for it here, once (up to about a second at the end of the loop),
  // so that picture and music go on together from the point.
  const int64_t wanted = position_ + kMostFrames;
  while (!tape_.complete() && tape_.ready() < wanted) tape_.fill(SongTape::kBlock * 16);
  from_ = seconds;
  started_ = clock_ != nullptr ? clock_->seconds() : 0.0;
  rendered_ = 0;
  lag_ = 0.0;
  playing_ = true;
  page_start_audio();
}

void WebAudioMusic::stop() {
  if (audio_) page_stop_audio();
  playing_ = false;
  lag_ = 0.0;
}

void WebAudioMusic::set_volume(int32_t volume) { volume_ = volume; }

void WebAudioMusic::stop_and_free() {
  if (audio_) page_stop_audio();
  playing_ = false;
  lag_ = 0.0;
  if (current == this) current = nullptr;
  tape_.free();
  audio_ = false;
}

void WebAudioMusic::fill_tape_until(double seconds, double deadline) {
  while (tape_.loaded() && !tape_.complete() && (seconds < 0.0 || !tape_reaches(seconds)) &&
         emscripten_get_now() < deadline) {
    tape_.fill(SongTape::kBlock * 4);
  }
}

bool WebAudioMusic::tape_reaches(double seconds) const {
  if (!tape_.loaded() || tape_.complete()) return true;
  // As far as start_from would wait for.
  return tape_.ready() >= std::max<int64_t>(0, std::llround(seconds * kMusicRate)) + kMostFrames;
}

const float* WebAudioMusic::render(int32_t frames) {
  const size_t n = static_cast<size_t>(std::clamp(frames, 0, kMostFrames));
  if (playing_ && !paused_) {
    if (clock_ != nullptr) {
      const double elapsed = clock_->seconds() - started_;
      lag_ = elapsed - static_cast<double>(rendered_) / kMusicRate;
      if (std::abs(lag_) > kMostLag) {
        // Where the picture is now: the song goes on from there.
        from_ += elapsed;
        started_ += elapsed;
        rendered_ = 0;
        lag_ = 0.0;
        position_ = std::max<int64_t>(0, std::llround(from_ * kMusicRate));
      }
    }
    // A little more of the tape with every block, so that it is complete
    // long before a seek needs it; always as far as this block.
    const int64_t wanted = position_ + static_cast<int64_t>(n);
    const double until = emscripten_get_now() + kFillBudget;
    while (!tape_.complete() && (tape_.ready() < wanted || emscripten_get_now() < until)) {
      tape_.fill(SongTape::kBlock * 4);
    }
    tape_.read(position_, block_.data(), n, volume_gain(volume_) * user_gain_);
    position_ += static_cast<int64_t>(n);
    rendered_ += static_cast<int64_t>(n);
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

// Seconds the music is behind the picture's clock, for the page's status.
extern "C" double vesk_music_lag() {
  return vesk::current != nullptr ? vesk::current->lag() : 0.0;
}
