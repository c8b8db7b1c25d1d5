#pragma once
// The music on a sound device: libopenmpt renders the module on SDL's audio
// thread. The show and that thread share only the volume.

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <span>

#include "base/music.h"
#include "openmpt/module_player.h"

namespace vesk {

class DeviceMusic final : public Music {
 public:
  // `module` must outlive this object; `oldest_version` is the oldest
  // libopenmpt accepted.
  explicit DeviceMusic(std::span<const uint8_t> module,
                       uint32_t oldest_version = kOldestLibopenmpt)
      : module_(module), oldest_version_(oldest_version) {}
  ~DeviceMusic() override { stop_and_free(); }

  MusicFailure prepare() override;
  void start_from(double seconds) override;
  void set_volume(int32_t volume) override;
  void stop_and_free() override;

  // Holds the music where it is, or lets it go on; before the music starts
  // and after it stops there is nothing to hold.
  void set_paused(bool paused);

 private:
  static void fill(void* self, Uint8* stream, int length);

  std::span<const uint8_t> module_;
  uint32_t oldest_version_;
  ModulePlayer player_;
  bool audio_ = false;
  SDL_AudioDeviceID device_ = 0;
  bool started_ = false;
  bool paused_ = false;
  std::atomic<int32_t> volume_{100};
};

}  // namespace vesk
