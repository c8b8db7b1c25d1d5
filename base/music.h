#pragma once
// The music engine as the show sees it.

#include <cstdint>

namespace vesk {

inline constexpr int32_t kMusicRate = 44100;  // samples per second, two channels

enum class MusicFailure { none, version, device, load };

class Music {
 public:
  virtual ~Music() = default;

  // Checks the engine, opens the sound device and loads the module from the
  // program's own data. Nothing plays yet.
  virtual MusicFailure prepare() = 0;
  // Plays the module from its beginning.
  void start() { start_from(0.0); }
  // Plays the module as if it had been playing for `seconds` already (past
  // its end it goes on where the module loops): the very samples a run that
  // had been playing all along plays from there, at the volume set last.
  // May be called again at any time, also while playing or paused.
  virtual void start_from(double seconds) = 0;
  // Falls silent and forgets the place; the module stays prepared, and a
  // later start_from plays again. What a seek to before the music's start
  // asks for.
  virtual void stop() = 0;
  // 0..100, a plain linear gain.
  virtual void set_volume(int32_t volume) = 0;
  // Stops the playing, frees the module, closes the device, in that order.
  // Also what is left to do after a failed prepare.
  virtual void stop_and_free() = 0;
};

// No device and no music: the show runs muted.
class SilentMusic final : public Music {
 public:
  MusicFailure prepare() override { return MusicFailure::none; }
  void start_from(double) override {}
  void stop() override {}
  void set_volume(int32_t) override {}
  void stop_and_free() override {}
};

}  // namespace vesk
