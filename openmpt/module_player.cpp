#include "openmpt/module_player.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>

namespace vesk {

uint32_t libopenmpt_version() { return openmpt_get_library_version(); }

namespace {

// Renders and drops `frames` frames, without allocating.
void skip(openmpt_module* module, int64_t frames) {
  float scratch[2 * 1024];
  while (frames > 0) {
    const size_t got = openmpt_module_read_interleaved_float_stereo(
        module, kMusicRate, static_cast<size_t>(std::min<int64_t>(frames, 1024)), scratch);
    if (got == 0) break;
    frames -= static_cast<int64_t>(got);
  }
}

// The module set to loop forever, or nullptr when the bytes are not one.
openmpt_module* open_module(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return nullptr;
  openmpt_module* module = openmpt_module_create_from_memory2(
      bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr, openmpt_error_func_ignore,
      nullptr, nullptr, nullptr, nullptr);
  // The finale plays until Escape, however long that takes.
  if (module != nullptr) openmpt_module_set_repeat_count(module, -1);
  return module;
}

}  // namespace

bool ModulePlayer::load(std::span<const uint8_t> bytes) {
  free();
  module_ = open_module(bytes);
  if (module_ == nullptr) return false;
  bytes_ = bytes;
  fresh_ = true;
  // Where the song goes on after its end: the order it is in just after
  // crossing the end, from its first row. Found on a second copy, so that
  // this one starts as fresh as it was loaded.
  duration_ = openmpt_module_get_duration_seconds(module_);
  loop_start_ = 0.0;
  // A tick lasts 2.5 / tempo seconds, a row `speed` ticks.
  const int64_t speed = openmpt_module_get_current_speed(module_);
  const int64_t tempo = openmpt_module_get_current_tempo(module_);
  const int64_t numerator = 5 * speed * kMusicRate;
  row_frames_ = tempo > 0 && numerator % (2 * tempo) == 0 ? numerator / (2 * tempo) : 0;
  if (openmpt_module* probe = open_module(bytes)) {
    openmpt_module_set_position_seconds(probe, std::max(0.0, duration_ - 0.01));
    skip(probe, kMusicRate / 4);
    const double start =
        openmpt_module_set_position_order_row(probe, openmpt_module_get_current_order(probe), 0);
    if (start >= 0.0 && start < duration_) loop_start_ = start;
    openmpt_module_destroy(probe);
  }
  return true;
}

void ModulePlayer::free() {
  if (module_ != nullptr) openmpt_module_destroy(module_);
  module_ = nullptr;
  fresh_ = false;
}

void ModulePlayer::seek(double seconds) { seek_frame(std::llround(seconds * kMusicRate)); }

void ModulePlayer::seek_frame(int64_t frame) {
  if (module_ == nullptr) return;
  // The engine can only jump to rows, and notes ringing across the jump are
  // lost: so the song is played afresh from its start and heard from there.
  // Once round the loop, every time round sounds the same.
  const int64_t first_pass = std::llround(duration_ * kMusicRate);
  const int64_t loop = first_pass - std::llround(loop_start_ * kMusicRate);
  if (loop > 0 && frame >= first_pass + loop) frame = first_pass + (frame - first_pass) % loop;
  if (!fresh_) {
    openmpt_module* again = open_module(bytes_);
    if (again == nullptr) return;
    openmpt_module_destroy(module_);
    module_ = again;
  }
  openmpt_module_set_position_seconds(module_, 0.0);
  fresh_ = false;
  skip(module_, std::max<int64_t>(0, frame));
}

void ModulePlayer::render(float* out, size_t frames, float gain) {
  size_t done = 0;
  if (module_ != nullptr) {
    fresh_ = false;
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
