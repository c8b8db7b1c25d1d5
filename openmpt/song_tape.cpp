#include "openmpt/song_tape.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vesk {

void SongTape::Chunks::set_most_chunks(size_t count) {
  clear();
  chunks_.resize(count);
}

uint8_t* SongTape::Chunks::reserve(size_t size) {
  if (size > kChunk) return nullptr;
  if (in_use_ == 0 || kChunk - used_ < size) {
    if (in_use_ == chunks_.size()) return nullptr;
    // Left as allocated: only the pages written take memory.
    chunks_[in_use_++].reset(new uint8_t[kChunk]);
    used_ = 0;
  }
  return chunks_[in_use_ - 1].get() + used_;
}

void SongTape::Chunks::commit(size_t size) {
  used_ += size;
  taken_.store(taken_.load(std::memory_order_relaxed) + size, std::memory_order_release);
}

void SongTape::Chunks::clear() {
  chunks_.clear();
  in_use_ = 0;
  used_ = 0;
  taken_.store(0, std::memory_order_release);
}

bool SongTape::load(std::span<const uint8_t> bytes) {
  free();
  if (!player_.load(bytes)) return false;
  // As every room starts the song: from its beginning, by the same call.
  player_.restart();
  const int64_t first_pass = std::llround(player_.duration() * kMusicRate);
  if (first_pass <= 0) {
    player_.free();
    return false;
  }
  loop_ = std::clamp<int64_t>(std::llround(player_.loop_start() * kMusicRate), 0, first_pass);
  end_ = first_pass + (first_pass - loop_);
  first_blocks_ = (first_pass + kPackedBlock - 1) / kPackedBlock;
  const int64_t join_blocks = (end_ - first_pass + kPackedBlock - 1) / kPackedBlock;
  packed_.reset(new Packed[static_cast<size_t>(first_blocks_)]);
  join_blocks_.reset(new int16_t*[static_cast<size_t>(std::max<int64_t>(join_blocks, 1))]());
  // Room for the worst that packing and the join can take; a chunk holds
  // whole blocks, so each may leave less than a block's room unused.
  const size_t bound = packed_bound(kPackedBlock);
  const size_t raw = static_cast<size_t>(kPackedBlock) * 2 * sizeof(int16_t);
  chunks_.set_most_chunks(static_cast<size_t>(first_blocks_) / (Chunks::kChunk / bound) +
                          static_cast<size_t>(join_blocks) / (Chunks::kChunk / raw) + 2);
  pending_frames_ = 0;
  packed_frames_ = 0;
  join_written_ = 0;
  fill_cache_.block = -1;
  read_cache_.block = -1;
  rendered_.store(0, std::memory_order_release);
  ready_.store(0, std::memory_order_release);
  join_.store(0, std::memory_order_release);
  // Published last: a reader takes the tape as loaded from here on.
  first_pass_ = first_pass;
  return true;
}

void SongTape::free() {
  player_.free();
  first_pass_ = loop_ = end_ = first_blocks_ = 0;
  rendered_.store(0, std::memory_order_release);
  ready_.store(0, std::memory_order_release);
  join_.store(0, std::memory_order_release);
  chunks_.clear();
  packed_.reset();
  join_blocks_.reset();
  fill_cache_.block = -1;
  read_cache_.block = -1;
}

void SongTape::pack_pending() {
  const int64_t block = packed_frames_ / kPackedBlock;
  uint8_t* out = chunks_.reserve(packed_bound(pending_frames_));
  // The room was set for the worst case: there is always some.
  const size_t size = out != nullptr ? packer_.pack(pending_.data(), pending_frames_, nullptr, out) : 0;
  chunks_.commit(size);
  packed_[block] = {out, static_cast<uint32_t>(size)};
  packed_frames_ += pending_frames_;
  pending_frames_ = 0;
  ready_.store(packed_frames_, std::memory_order_release);
}

const int16_t* SongTape::unpacked(int64_t block, Unpacked& cache, BlockUnpacker& unpacker) const {
  if (cache.block != block) {
    const int32_t frames =
        static_cast<int32_t>(std::min<int64_t>(kPackedBlock, first_pass_ - block * kPackedBlock));
    const Packed& p = packed_[block];
    if (!unpacker.unpack(p.bytes, p.size, frames, nullptr, cache.samples.data())) {
      std::fill(cache.samples.begin(), cache.samples.end(), int16_t{0});
    }
    cache.block = block;
  }
  return cache.samples.data();
}

void SongTape::add_to_join(int64_t count, const int16_t* frames) {
  while (count > 0) {
    const int64_t block = join_written_ / kPackedBlock;
    const int64_t within = join_written_ % kPackedBlock;
    if (join_blocks_[block] == nullptr) {
      const size_t raw = static_cast<size_t>(kPackedBlock) * 2 * sizeof(int16_t);
      join_blocks_[block] = reinterpret_cast<int16_t*>(chunks_.reserve(raw));
      chunks_.commit(raw);
    }
    int64_t n = std::min(count, kPackedBlock - within);
    int16_t* to = join_blocks_[block] + within * 2;
    if (frames != nullptr) {
      std::memcpy(to, frames, static_cast<size_t>(n) * 2 * sizeof(int16_t));
      frames += n * 2;
    } else {
      // Equal to the first pass from where the loop goes on.
      const int64_t from = loop_ + join_written_;
      n = std::min(n, kPackedBlock - from % kPackedBlock);
      const int16_t* source = unpacked(from / kPackedBlock, fill_cache_, fill_unpacker_);
      std::memcpy(to, source + (from % kPackedBlock) * 2,
                  static_cast<size_t>(n) * 2 * sizeof(int16_t));
    }
    join_written_ += n;
    count -= n;
  }
}

bool SongTape::fill(int64_t frames) {
  if (!loaded()) return false;
  int64_t at = rendered_.load(std::memory_order_relaxed);
  for (int64_t done = 0; done < frames && at < end_; done += kBlock) {
    player_.render(rendered_block_.data(), kBlock, 1.0f);
    for (size_t i = 0; i < samples_.size(); ++i) samples_[i] = to_sample(rendered_block_[i]);
    const int64_t stop = std::min(at + kBlock, end_);
    // The first pass, packed a block at a time.
    for (int64_t t = at; t < std::min(stop, first_pass_); ++t) {
      std::memcpy(&pending_[static_cast<size_t>(pending_frames_) * 2],
                  &samples_[static_cast<size_t>(t - at) * 2], 2 * sizeof(int16_t));
      ++pending_frames_;
      if (pending_frames_ == kPackedBlock || t + 1 == first_pass_) pack_pending();
    }
    // The loop: kept only as far as it still differs from the first pass.
    for (int64_t t = std::max(at, first_pass_); t < stop; ++t) {
      const int64_t u = t - first_pass_;
      const int64_t f = loop_ + u;
      const int16_t* first = unpacked(f / kPackedBlock, fill_cache_, fill_unpacker_) +
                             (f % kPackedBlock) * 2;
      const int16_t* now = &samples_[static_cast<size_t>(t - at) * 2];
      if (first[0] == now[0] && first[1] == now[1]) continue;
      // The frames since the last difference matched: they go in as well.
      add_to_join(u - join_written_, nullptr);
      add_to_join(1, now);
      join_.store(join_written_, std::memory_order_release);
    }
    at = stop;
    rendered_.store(at, std::memory_order_release);
    // Past the first pass, every frame rendered is known: on the join, or
    // as the first pass has it.
    if (at > first_pass_) ready_.store(at, std::memory_order_release);
  }
  if (at < end_) return false;
  // Every time round sounds the same from here: the engine is done with.
  player_.free();
  return true;
}

int64_t SongTape::locate(int64_t position, bool& join, int64_t& run) const {
  const int64_t ready = ready_.load(std::memory_order_acquire);
  if (position < 0 || !loaded()) return -1;
  join = false;
  if (position < first_pass_) {
    if (position >= ready) return -1;
    run = std::min(ready, first_pass_) - position;
    return position;
  }
  const int64_t loop = end_ - first_pass_;
  if (loop <= 0) return -1;
  const bool complete = ready >= end_;
  if (!complete && position >= ready) return -1;
  // Every time round the loop sounds like the first time round, after its join.
  const int64_t u = (position - first_pass_) % loop;
  const int64_t joined = join_.load(std::memory_order_acquire);
  if (u < joined) {
    join = true;
    run = joined - u;
    return u;
  }
  run = (complete ? loop : ready - first_pass_) - u;
  return loop_ + u;
}

template <class Put>
bool SongTape::copy(int64_t position, size_t frames, Put&& put) {
  size_t done = 0;
  while (done < frames) {
    bool join = false;
    int64_t run = 0;
    int64_t at = locate(position + static_cast<int64_t>(done), join, run);
    if (at < 0) break;
    int64_t left = std::min<int64_t>(run, static_cast<int64_t>(frames - done));
    while (left > 0) {
      const int64_t within = at % kPackedBlock;
      const int64_t n = std::min(left, kPackedBlock - within);
      const int16_t* from = join ? join_blocks_[at / kPackedBlock]
                                 : unpacked(at / kPackedBlock, read_cache_, read_unpacker_);
      put(done, from + within * 2, static_cast<size_t>(n));
      done += static_cast<size_t>(n);
      at += n;
      left -= n;
    }
  }
  return done == frames;
}

bool SongTape::read_samples(int64_t position, int16_t* out, size_t frames) {
  size_t done = 0;
  const bool all = copy(position, frames, [&](size_t at, const int16_t* from, size_t n) {
    std::memcpy(out + at * 2, from, n * 2 * sizeof(int16_t));
    done = at + n;
  });
  std::fill(out + done * 2, out + frames * 2, int16_t{0});
  return all;
}

bool SongTape::read(int64_t position, float* out, size_t frames, float gain) {
  const float scale = gain / 32767.0f;
  size_t done = 0;
  const bool all = copy(position, frames, [&](size_t at, const int16_t* from, size_t n) {
    for (size_t i = 0; i < n * 2; ++i) out[at * 2 + i] = static_cast<float>(from[i]) * scale;
    done = at + n;
  });
  std::fill(out + done * 2, out + frames * 2, 0.0f);
  return all;
}

}  // namespace vesk
