#pragma once
// A module in libopenmpt: the one engine that both the sound device and the
// capture play through, so that they sound alike.

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/music.h"

struct openmpt_module;

namespace vesk {

// The oldest libopenmpt whose interface this code uses (0.3.0: loading from
// memory with error reporting, and its version numbering).
inline constexpr uint32_t kOldestLibopenmpt = 0x00030000;

// The libopenmpt in use, as major << 24 | minor << 16 | patch.
uint32_t libopenmpt_version();

class ModulePlayer {
 public:
  ModulePlayer() = default;
  ModulePlayer(const ModulePlayer&) = delete;
  ModulePlayer& operator=(const ModulePlayer&) = delete;
  ~ModulePlayer() { free(); }

  // Loads the module to loop forever; false when the bytes are not one. The
  // bytes must outlive the player.
  bool load(std::span<const uint8_t> bytes);
  bool loaded() const { return module_ != nullptr; }
  void free();
  // Back to the beginning of the song.
  void restart() { seek_frame(0); }
  // To where the song is after playing `seconds` from its beginning, looping
  // where the module loops: the song is rendered afresh from its beginning
  // up to there, so what follows is what playing it through gives.
  void seek(double seconds);
  void seek_frame(int64_t frame);
  // `frames` frames of interleaved stereo at kMusicRate, scaled by `gain`.
  // Silence when nothing is loaded.
  void render(float* out, size_t frames, float gain);

  // The song's length until it first loops back, and where it goes on from
  // there, in seconds from its beginning.
  double duration() const { return duration_; }
  double loop_start() const { return loop_start_; }
  // Frames one row of the song lasts at its opening speed and tempo, or 0
  // when that is no whole number.
  int64_t row_frames() const { return row_frames_; }

 private:
  std::span<const uint8_t> bytes_;  // the module, kept for starting afresh
  openmpt_module* module_ = nullptr;
  bool fresh_ = false;       // as loaded, nothing rendered yet
  double duration_ = 0.0;    // until the song's end, where it loops
  double loop_start_ = 0.0;  // where it goes on from there
  int64_t row_frames_ = 0;
};

// A volume of 0..100 as the gain it stands for.
inline float volume_gain(int32_t volume) { return static_cast<float>(volume) / 100.0f; }

// A rendered value as a 16-bit sample.
int16_t to_sample(float value);

}  // namespace vesk
