#pragma once
// The song played straight through from its start, as the reference that
// every start from a later point is held against: its 16-bit samples, as the
// tape keeps them.

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "openmpt/module_player.h"
#include "openmpt/song_tape.h"

namespace vesk::testing {

// A stretch of the song to take down: `frames` frames from frame `from`.
struct SongWindow {
  int64_t from = 0;
  int64_t frames = 0;
  std::vector<int16_t> samples;  // filled in, interleaved stereo, full volume
};

// Plays the module from its start in the engine's blocks, as far as the
// last window reaches, and takes down each window on the way; nothing else
// is kept.
inline void play_through(std::span<const uint8_t> module, std::vector<SongWindow>& windows) {
  ModulePlayer player;
  if (!player.load(module)) return;
  player.restart();
  int64_t end = 0;
  for (SongWindow& w : windows) {
    w.samples.assign(static_cast<size_t>(w.frames) * 2, 0);
    end = std::max(end, w.from + w.frames);
  }
  std::vector<float> block(SongTape::kBlock * 2);
  for (int64_t at = 0; at < end; at += SongTape::kBlock) {
    player.render(block.data(), SongTape::kBlock, 1.0f);
    for (SongWindow& w : windows) {
      const int64_t lo = std::max(at, w.from);
      const int64_t hi = std::min(at + SongTape::kBlock, w.from + w.frames);
      if (lo < hi) {
        std::transform(block.begin() + (lo - at) * 2, block.begin() + (hi - at) * 2,
                       w.samples.begin() + (lo - w.from) * 2, to_sample);
      }
    }
  }
}

// The samples as a sound device plays them at a volume.
inline std::vector<float> at_volume(const std::vector<int16_t>& samples, int32_t volume) {
  std::vector<float> out(samples.size());
  const float gain = volume_gain(volume);
  for (size_t i = 0; i < samples.size(); ++i) out[i] = SongTape::value(samples[i], gain);
  return out;
}

}  // namespace vesk::testing
