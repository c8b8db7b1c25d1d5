#pragma once
// The music in the browser: libopenmpt compiled to WebAssembly renders the
// module whenever the page's Web Audio output asks for the next block
// (vesk_render_music). Both run on the page's one thread, taking turns: each
// block also renders a few milliseconds more of the song onto a tape, and the
// blocks are played from the tape, so that the music can start at any point
// at once and exactly (a start past what the tape holds so far waits for it).

#include <cstdint>
#include <span>
#include <vector>

#include "base/clock.h"
#include "base/music.h"
#include "openmpt/module_player.h"
#include "openmpt/song_tape.h"

namespace vesk {

class WebAudioMusic final : public Music {
 public:
  // `module` must outlive this object; `oldest_version` is the oldest
  // libopenmpt accepted.
  explicit WebAudioMusic(std::span<const uint8_t> module,
                         uint32_t oldest_version = kOldestLibopenmpt)
      : module_(module), oldest_version_(oldest_version) {}
  ~WebAudioMusic() override { stop_and_free(); }

  // After a stall (a page the browser froze, a main thread too busy to feed
  // the sound) the music is put back where `clock` says it should be, so that
  // it agrees with the picture again. Without a clock it plays on as it is.
  void keep_in_step_with(Clock& clock) { clock_ = &clock; }

  MusicFailure prepare() override;
  void start_from(double seconds) override;
  void stop() override;
  void set_volume(int32_t volume) override;
  void stop_and_free() override;

  // A paused music stands where it is and plays silence; the clock it keeps
  // in step with is paused alongside.
  void set_paused(bool paused) { paused_ = paused; }
  // The listener's own volume, 0..1, times the show's.
  void set_user_gain(float gain) { user_gain_ = gain; }
  // Renders more of the tape until it reaches `seconds` into the song (all
  // of it when negative) or until `deadline` (emscripten_get_now()
  // milliseconds), so that a start far into the song need not wait for it.
  void fill_tape_until(double seconds, double deadline);
  // Whether a start at `seconds` can play at once.
  bool tape_reaches(double seconds) const;

  // `frames` frames of interleaved stereo for the page, at the volume of the
  // moment; silence until the music starts. Valid until the next call.
  const float* render(int32_t frames);

  // Seconds the music is behind the clock (ahead when negative), as of the
  // last block rendered; 0 while it does not play.
  double lag() const { return lag_; }

  // The largest block the page may ask for at once.
  static constexpr int32_t kMostFrames = 16384;
  // How far the music may stray from the clock before it is put back: more
  // than the sound output's own buffering ever holds.
  static constexpr double kMostLag = 0.3;

 private:
  std::span<const uint8_t> module_;
  uint32_t oldest_version_;
  SongTape tape_;
  std::vector<float> block_;
  int64_t position_ = 0;  // the next frame of the song to play
  bool audio_ = false;
  bool playing_ = false;
  bool paused_ = false;
  float user_gain_ = 1.0f;
  int32_t volume_ = 100;
  Clock* clock_ = nullptr;
  double from_ = 0.0;     // where in the song it was started, or last put back
  double started_ = 0.0;  // the clock's reading then
  int64_t rendered_ = 0;  // frames rendered since
  double lag_ = 0.0;
};

}  // namespace vesk
