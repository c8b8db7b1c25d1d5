#include "openmpt/song_tape.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vesk {

bool SongTape::load(std::span<const uint8_t> bytes) {
  free();
  if (!player_.load(bytes)) return false;
  // As every room starts the song: from its beginning, by the same call.
  player_.restart();
  first_pass_ = std::llround(player_.duration() * kMusicRate);
  loop_ = std::clamp<int64_t>(std::llround(player_.loop_start() * kMusicRate), 0, first_pass_);
  end_ = first_pass_ + (first_pass_ - loop_);
  // Room for a whole loop after the first pass; the pages of the loop that
  // turn out to repeat the first pass are never written, so never taken.
  pcm_.reset(new float[static_cast<size_t>(end_) * 2]);
  rendered_.store(0, std::memory_order_release);
  join_.store(0, std::memory_order_release);
  return true;
}

void SongTape::free() {
  player_.free();
  pcm_.reset();
  first_pass_ = loop_ = end_ = 0;
  rendered_.store(0, std::memory_order_release);
  join_.store(0, std::memory_order_release);
}

bool SongTape::fill(int64_t frames) {
  if (!loaded()) return false;
  int64_t at = rendered_.load(std::memory_order_relaxed);
  for (int64_t done = 0; done < frames && at < end_; done += kBlock) {
    player_.render(block_, kBlock, 1.0f);
    const int64_t stop = std::min(at + kBlock, end_);
    // The first pass goes onto the tape as it is.
    const int64_t first_stop = std::min(stop, first_pass_);
    if (at < first_stop) {
      std::memcpy(&pcm_[static_cast<size_t>(at) * 2], block_,
                  static_cast<size_t>(first_stop - at) * 2 * sizeof(float));
    }
    // The loop: kept only as far as it still differs from the first pass.
    const int64_t loop_from = std::max(at, first_pass_);
    int64_t last_differing = -1;
    for (int64_t t = loop_from; t < stop; ++t) {
      const size_t b = static_cast<size_t>(t - at) * 2;
      const size_t f = static_cast<size_t>(loop_ + (t - first_pass_)) * 2;
      if (block_[b] != pcm_[f] || block_[b + 1] != pcm_[f + 1]) last_differing = t - first_pass_;
    }
    if (last_differing >= 0) {
      const int64_t join = join_.load(std::memory_order_relaxed);
      const int64_t block_u = loop_from - first_pass_;
      // Frames between the join so far and this block matched: copy them over.
      if (join < block_u) {
        std::memcpy(&pcm_[static_cast<size_t>(first_pass_ + join) * 2],
                    &pcm_[static_cast<size_t>(loop_ + join) * 2],
                    static_cast<size_t>(block_u - join) * 2 * sizeof(float));
      }
      std::memcpy(&pcm_[static_cast<size_t>(loop_from) * 2],
                  &block_[static_cast<size_t>(loop_from - at) * 2],
                  static_cast<size_t>(last_differing + 1 - block_u) * 2 * sizeof(float));
      join_.store(last_differing + 1, std::memory_order_release);
    }
    at = stop;
    rendered_.store(at, std::memory_order_release);
  }
  return at >= end_;
}

int64_t SongTape::locate(int64_t position, int64_t& run) const {
  const int64_t rendered = rendered_.load(std::memory_order_acquire);
  const int64_t join = join_.load(std::memory_order_acquire);
  if (position < 0 || !loaded()) return -1;
  if (position < first_pass_) {
    if (position >= rendered) return -1;
    run = std::min(rendered, first_pass_) - position;
    return position;
  }
  const int64_t loop = end_ - first_pass_;
  if (loop <= 0) return -1;
  // Every time round the loop sounds like the first time round, after its join.
  const bool complete = rendered >= end_;
  if (!complete && position >= rendered) return -1;
  const int64_t u = (position - first_pass_) % loop;
  const int64_t until = complete ? loop : rendered - first_pass_;
  if (u < join) {
    run = join - u;
    return first_pass_ + u;
  }
  run = until - u;
  return loop_ + u;
}

bool SongTape::read(int64_t position, float* out, size_t frames, float gain) const {
  size_t done = 0;
  while (done < frames) {
    int64_t run = 0;
    const int64_t at = locate(position + static_cast<int64_t>(done), run);
    if (at < 0) break;
    const size_t n = static_cast<size_t>(std::min<int64_t>(run, static_cast<int64_t>(frames - done)));
    const float* from = &pcm_[static_cast<size_t>(at) * 2];
    float* to = out + done * 2;
    for (size_t i = 0; i < n * 2; ++i) to[i] = from[i] * gain;
    done += n;
  }
  std::fill(out + done * 2, out + frames * 2, 0.0f);
  return done == frames;
}

}  // namespace vesk
