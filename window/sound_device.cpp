#include "window/sound_device.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "base/free_memory.h"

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

  if (!tape_.load(module_)) return MusicFailure::load;
  stop_filling_.store(false);
  filler_ = std::thread([this] { fill_tape(); });
  return MusicFailure::none;
}

void DeviceMusic::hold_tape(double seconds_ahead) {
  std::lock_guard lock(hold_mutex_);
  held_ahead_ = std::max<int64_t>(kFillFrames, std::llround(seconds_ahead * kMusicRate));
}

void DeviceMusic::release_tape() {
  {
    std::lock_guard lock(hold_mutex_);
    held_ahead_ = 0;
  }
  hold_changed_.notify_all();
}

void DeviceMusic::fill_tape() {
  // While held, the music that plays is looked at again this often: it moves
  // on by itself, and nothing wakes the filler for that.
  constexpr auto kLookAgain = std::chrono::milliseconds(500);
  while (!stop_filling_.load(std::memory_order_relaxed)) {
    {
      std::unique_lock lock(hold_mutex_);
      const auto far_enough = [&] {
        return held_ahead_ > 0 &&
               tape_.ready() >= position_.load(std::memory_order_relaxed) + held_ahead_;
      };
      while (far_enough() && !stop_filling_.load(std::memory_order_relaxed)) {
        waiting_.store(true, std::memory_order_release);
        hold_changed_.wait_for(lock, kLookAgain);
      }
      waiting_.store(false, std::memory_order_release);
    }
    if (stop_filling_.load(std::memory_order_relaxed)) break;
    if (tape_.fill(kFillFrames)) {
      // The engine that rendered it is freed.
      return_free_memory();
      break;
    }
  }
}

void DeviceMusic::start_from(double seconds) {
  if (device_ == 0 || !tape_.loaded()) return;
  const int64_t position = std::max<int64_t>(0, std::llround(seconds * kMusicRate));
  SDL_LockAudioDevice(device_);
  position_.store(position, std::memory_order_relaxed);
  SDL_UnlockAudioDevice(device_);
  {
    // A held tape goes on to the new place at once.
    std::lock_guard lock(hold_mutex_);
  }
  hold_changed_.notify_all();
  started_ = true;
  if (!paused_) SDL_PauseAudioDevice(device_, 0);
}

void DeviceMusic::stop() {
  // A paused device plays silence, and the next start sets the place anew.
  started_ = false;
  if (device_ != 0) SDL_PauseAudioDevice(device_, 1);
}

void DeviceMusic::set_paused(bool paused) {
  paused_ = paused;
  if (device_ != 0 && started_) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

void DeviceMusic::set_volume(int32_t volume) { volume_.store(volume, std::memory_order_relaxed); }

void DeviceMusic::stop_and_free() {
  started_ = false;
  if (device_ != 0) SDL_PauseAudioDevice(device_, 1);
  {
    std::lock_guard lock(hold_mutex_);
    stop_filling_.store(true);
  }
  hold_changed_.notify_all();
  if (filler_.joinable()) filler_.join();
  if (device_ != 0) SDL_LockAudioDevice(device_);
  tape_.free();
  if (device_ != 0) {
    SDL_UnlockAudioDevice(device_);
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
  if (audio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audio_ = false;
}

// On SDL's audio thread: a copy from the tape, never a wait.
void DeviceMusic::fill(void* self, Uint8* stream, int length) {
  auto* music = static_cast<DeviceMusic*>(self);
  const float gain = volume_gain(music->volume_.load(std::memory_order_relaxed));
  const size_t frames = static_cast<size_t>(length) / (2 * sizeof(float));
  const int64_t position = music->position_.load(std::memory_order_relaxed);
  music->tape_.read(position, reinterpret_cast<float*>(stream), frames, gain);
  music->position_.store(position + static_cast<int64_t>(frames), std::memory_order_relaxed);
}

}  // namespace vesk
