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

void SongTape::Unpacker::set_block(int32_t frames) {
  for (Slot& slot : slots_) {
    slot.block = -1;
    slot.samples.assign(static_cast<size_t>(frames) * 2, 0);
  }
}

void SongTape::Unpacker::forget() {
  for (Slot& slot : slots_) {
    slot.block = -1;
    slot.samples = std::vector<int16_t>();
  }
}

SongTape::Unpacker::Slot& SongTape::Unpacker::slot_for(int64_t block) {
  Slot* oldest = &slots_[0];
  for (Slot& slot : slots_) {
    if (slot.used < oldest->used) oldest = &slot;
  }
  oldest->block = block;
  oldest->used = ++uses_;
  return *oldest;
}

const int16_t* SongTape::Unpacker::block(const SongTape& tape, int64_t block) {
  auto cached = [this](int64_t b) -> Slot* {
    for (Slot& slot : slots_) {
      if (slot.block == b) return &slot;
    }
    return nullptr;
  };
  if (Slot* hit = cached(block)) {
    hit->used = ++uses_;
    return hit->samples.data();
  }
  // The chain of references down to one unpacked already, or to a block
  // that reads none; then each unpacked on the one before it.
  std::array<int64_t, kDeepestReference + 1> chain{};
  int32_t length = 0;
  const int16_t* reference = nullptr;
  chain[length++] = block;
  while (true) {
    const uint32_t back = tape.packed_[chain[length - 1]].back;
    if (back == 0) break;
    const int64_t earlier = chain[length - 1] - back;
    if (Slot* hit = cached(earlier)) {
      hit->used = ++uses_;
      reference = hit->samples.data();
      break;
    }
    // Packing keeps chains this short; anything longer is no tape of ours.
    if (length == static_cast<int32_t>(chain.size())) break;
    chain[length++] = earlier;
  }
  for (int32_t i = length - 1; i >= 0; --i) {
    const int64_t b = chain[i];
    Slot& slot = slot_for(b);
    const int32_t frames = static_cast<int32_t>(
        std::min<int64_t>(tape.block_, tape.first_pass_ - b * tape.block_));
    const Packed& p = tape.packed_[b];
    if (!unpacker_.unpack(p.bytes, p.size, frames, reference, slot.samples.data())) {
      std::fill(slot.samples.begin(), slot.samples.end(), int16_t{0});
    }
    reference = slot.samples.data();
  }
  return reference;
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
  // Blocks of a whole row, or of an equal part of one, line up with the rows
  // before them; otherwise blocks of the most frames, predicted from nothing.
  const int64_t row = player_.row_frames();
  block_ = kMostBlockFrames;
  row_blocks_ = 0;
  for (int64_t parts = 1; row > 0 && parts <= row; ++parts) {
    if (row % parts == 0 && row / parts <= kMostBlockFrames) {
      if (row / parts >= SongTape::kBlock) {
        block_ = static_cast<int32_t>(row / parts);
        row_blocks_ = parts;
      }
      break;
    }
  }
  first_blocks_ = (first_pass + block_ - 1) / block_;
  const int64_t join_blocks = (end_ - first_pass + block_ - 1) / block_;
  packed_.reset(new Packed[static_cast<size_t>(first_blocks_)]);
  join_blocks_.reset(new int16_t*[static_cast<size_t>(std::max<int64_t>(join_blocks, 1))]());
  // Room for the worst that packing and the join can take; a chunk holds
  // whole blocks, so each may leave less than a block's room unused.
  const size_t bound = packed_bound(block_);
  const size_t raw = static_cast<size_t>(block_) * 2 * sizeof(int16_t);
  chunks_.set_most_chunks(static_cast<size_t>(first_blocks_) / (Chunks::kChunk / bound) +
                          static_cast<size_t>(join_blocks) / (Chunks::kChunk / raw) + 2);
  packing_ = std::make_unique<Packing>();
  Packing& p = *packing_;
  p.pending.assign(static_cast<size_t>(block_) * 2, 0);
  p.sketch_length = block_ / Packing::kSketchStep;
  p.sketch_blocks = row_blocks_ * kFarthestRows + 1;
  p.sketches.assign(static_cast<size_t>(p.sketch_blocks * p.sketch_length), 0);
  p.depth.assign(static_cast<size_t>(first_blocks_), 0);
  p.unpacker.set_block(block_);
  reader_.set_block(block_);
  packed_frames_ = 0;
  join_written_ = 0;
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
  packing_.reset();
  reader_.forget();
}

int64_t SongTape::likeliest_reference(int64_t block) {
  if (row_blocks_ == 0) return -1;
  Packing& p = *packing_;
  const int32_t n = p.sketch_length;
  auto sketch_of = [&](int64_t b) { return &p.sketches[static_cast<size_t>((b % p.sketch_blocks) * n)]; };
  int16_t* sketch = sketch_of(block);
  for (int32_t i = 0; i < n; ++i) {
    const int16_t* f = &p.pending[static_cast<size_t>(i) * Packing::kSketchStep * 2];
    const int32_t step = ((f[0] + f[1]) >> 1) - ((f[2] + f[3]) >> 1);
    sketch[i] = static_cast<int16_t>(std::clamp(step, -32768, 32767));
  }
  int64_t best = -1;
  int64_t best_distance = 0;
  for (int64_t rows = 1; rows <= kFarthestRows; ++rows) {
    const int64_t earlier = block - rows * row_blocks_;
    if (earlier < 0) break;
    if (p.depth[static_cast<size_t>(earlier)] >= kDeepestReference) continue;
    const int16_t* other = sketch_of(earlier);
    int64_t distance = 0;
    for (int32_t i = 0; i < n; ++i) distance += std::abs(sketch[i] - other[i]);
    // A fifth more for every reference the earlier block reads in turn:
    // shallow chains unpack faster, and pack smaller as well.
    distance += distance * p.depth[static_cast<size_t>(earlier)] / 5;
    if (best < 0 || distance < best_distance) {
      best = earlier;
      best_distance = distance;
    }
  }
  return best;
}

void SongTape::pack_pending() {
  Packing& p = *packing_;
  const int64_t block = packed_frames_ / block_;
  const int64_t earlier = p.pending_frames == block_ ? likeliest_reference(block) : -1;
  const int16_t* reference = earlier >= 0 ? p.unpacker.block(*this, earlier) : nullptr;
  uint8_t* out = chunks_.reserve(packed_bound(p.pending_frames));
  // The room was set for the worst case: there is always some.
  const size_t size = out != nullptr ? p.packer.pack(p.pending.data(), p.pending_frames, reference, out) : 0;
  chunks_.commit(size);
  const bool referenced = reference != nullptr && p.packer.used_reference();
  packed_[block] = {out, static_cast<uint32_t>(size),
                    referenced ? static_cast<uint32_t>(block - earlier) : 0u};
  p.depth[static_cast<size_t>(block)] =
      referenced ? static_cast<uint8_t>(p.depth[static_cast<size_t>(earlier)] + 1) : 0;
  packed_frames_ += p.pending_frames;
  p.pending_frames = 0;
  ready_.store(packed_frames_, std::memory_order_release);
}

void SongTape::add_to_join(int64_t count, const int16_t* frames) {
  while (count > 0) {
    const int64_t block = join_written_ / block_;
    const int64_t within = join_written_ % block_;
    if (join_blocks_[block] == nullptr) {
      const size_t raw = static_cast<size_t>(block_) * 2 * sizeof(int16_t);
      join_blocks_[block] = reinterpret_cast<int16_t*>(chunks_.reserve(raw));
      chunks_.commit(raw);
    }
    int64_t n = std::min(count, block_ - within);
    int16_t* to = join_blocks_[block] + within * 2;
    if (frames != nullptr) {
      std::memcpy(to, frames, static_cast<size_t>(n) * 2 * sizeof(int16_t));
      frames += n * 2;
    } else {
      // Equal to the first pass from where the loop goes on.
      const int64_t from = loop_ + join_written_;
      n = std::min(n, block_ - from % block_);
      const int16_t* source = packing_->unpacker.block(*this, from / block_);
      std::memcpy(to, source + (from % block_) * 2, static_cast<size_t>(n) * 2 * sizeof(int16_t));
    }
    join_written_ += n;
    count -= n;
  }
}

bool SongTape::fill(int64_t frames) {
  if (!loaded()) return false;
  int64_t at = rendered_.load(std::memory_order_relaxed);
  for (int64_t done = 0; done < frames && at < end_; done += kBlock) {
    Packing& p = *packing_;
    player_.render(rendered_block_.data(), kBlock, 1.0f);
    for (size_t i = 0; i < samples_.size(); ++i) samples_[i] = to_sample(rendered_block_[i]);
    const int64_t stop = std::min(at + kBlock, end_);
    // The first pass, packed a block at a time.
    for (int64_t t = at; t < std::min(stop, first_pass_); ++t) {
      std::memcpy(&p.pending[static_cast<size_t>(p.pending_frames) * 2],
                  &samples_[static_cast<size_t>(t - at) * 2], 2 * sizeof(int16_t));
      ++p.pending_frames;
      if (p.pending_frames == block_ || t + 1 == first_pass_) pack_pending();
    }
    // The loop: kept only as far as it still differs from the first pass.
    for (int64_t t = std::max(at, first_pass_); t < stop; ++t) {
      const int64_t u = t - first_pass_;
      const int64_t f = loop_ + u;
      const int16_t* first = p.unpacker.block(*this, f / block_) + (f % block_) * 2;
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
  // Every time round sounds the same from here: the engine and what packing
  // needed are done with.
  if (packing_ != nullptr) {
    packing_.reset();
    player_.free();
  }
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
      const int64_t within = at % block_;
      const int64_t n = std::min<int64_t>(left, block_ - within);
      const int16_t* from = join ? join_blocks_[at / block_] : reader_.block(*this, at / block_);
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
