#include "openmpt/module_player.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>


namespace vesk {

uint32_t libopenmpt_version() { return openmpt_get_library_version(); }

bool ModulePlayer::load(std::span<const uint8_t> bytes) {
  free();
  if (bytes.empty()) return false;
  module_ = openmpt_module_create_from_memory2(bytes.data(), bytes.size(),
                                               openmpt_log_func_silent, nullptr,
                                               openmpt_error_func_ignore, nullptr, nullptr,
                                               nullptr, nullptr);
  if (module_ == nullptr) return false;
  // The finale plays until Escape, however long that takes.
  openmpt_module_set_repeat_count(module_, -1);
  return true;
}

void ModulePlayer::free() {
  if (module_ != nullptr) openmpt_module_destroy(module_);
  module_ = nullptr;
}

void ModulePlayer::restart() {
  if (module_ != nullptr) openmpt_module_set_position_seconds(module_, 0.0);
}

void ModulePlayer::render(float* out, size_t frames, float gain) {
  size_t done = 0;
  if (module_ != nullptr) {
    while (done < frames) {
      const size_t got = openmpt_module_read_interleaved_float_stereo(
          module_, kMusicRate, frames - done, out + done * 2);
      if (got == 0) break;
      done += got;
    }
  }
  std::fill(out + done * 2, out + frames * 2, 0.0f);
  for (size_t i = 0; i < done * 2; ++i) out[i] *= gain;
}

int16_t to_sample(float value) {
  return static_cast<int16_t>(std::lrint(std::clamp(value, -1.0f, 1.0f) * 32767.0f));
}

}  // namespace vesk
