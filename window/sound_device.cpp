#include "window/sound_device.h"

namespace vesk {

MusicFailure DeviceMusic::prepare() {
  if (libopenmpt_version() < oldest_version_) return MusicFailure::version;

  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return MusicFailure::device;
  audio_ = true;
  SDL_AudioSpec wanted{};
  wanted.freq = kMusicRate;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 2;
  wanted.samples = 1024;
  wanted.callback = &DeviceMusic::fill;
  wanted.userdata = this;
  // The device opens paused, and plays silence until the music starts.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  if (device_ == 0) return MusicFailure::device;

  if (!player_.load(module_)) return MusicFailure::load;
  return MusicFailure::none;
}

void DeviceMusic::start_from(double seconds) {
  if (device_ == 0 || !player_.loaded()) return;
  SDL_LockAudioDevice(device_);
  player_.seek(seconds);
  SDL_UnlockAudioDevice(device_);
  started_ = true;
  if (!paused_) SDL_PauseAudioDevice(device_, 0);
}

void DeviceMusic::set_paused(bool paused) {
  paused_ = paused;
  if (device_ != 0 && started_) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

void DeviceMusic::set_volume(int32_t volume) { volume_.store(volume, std::memory_order_relaxed); }

void DeviceMusic::stop_and_free() {
  started_ = false;
  if (device_ != 0) SDL_PauseAudioDevice(device_, 1);
  if (device_ != 0) SDL_LockAudioDevice(device_);
  player_.free();
  if (device_ != 0) {
    SDL_UnlockAudioDevice(device_);
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
  if (audio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audio_ = false;
}

// On SDL's audio thread.
void DeviceMusic::fill(void* self, Uint8* stream, int length) {
  auto* music = static_cast<DeviceMusic*>(self);
  const float gain = volume_gain(music->volume_.load(std::memory_order_relaxed));
  music->player_.render(reinterpret_cast<float*>(stream),
                        static_cast<size_t>(length) / (2 * sizeof(float)), gain);
}

}  // namespace vesk
