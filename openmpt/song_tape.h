#pragma once
// The song rendered once into memory, so that it can play from any sample at
// once and exactly: its first pass, then of the looped part only the opening
// stretch that sounds different the first time round (the notes still
// ringing from the song's end); after that every time round is the same,
// sample for sample. The engine's rounding depends on where its blocks
// begin, so the song is always rendered in blocks of kBlock frames from its
// first sample: that stream is "the song" for every room that plays it.
//
// One thread fills the tape (fill) while others read what is ready (read);
// neither waits for the other.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "openmpt/module_player.h"

namespace vesk {

class SongTape {
 public:
  static constexpr int64_t kBlock = 1024;  // frames rendered at a time

  SongTape() = default;
  SongTape(const SongTape&) = delete;
  SongTape& operator=(const SongTape&) = delete;

  // Loads the module and sets aside room for the tape, nothing rendered yet;
  // false when the bytes are not a module.
  bool load(std::span<const uint8_t> bytes);
  bool loaded() const { return pcm_ != nullptr; }
  void free();

  // Renders up to `frames` more frames (whole blocks); true once the tape is
  // complete. Only one thread may fill.
  bool fill(int64_t frames);
  bool complete() const { return loaded() && rendered_.load(std::memory_order_acquire) >= end_; }
  // Frames of the song, from its first one, that can be read now; once the
  // tape is complete, every frame of the endless song can.
  int64_t ready() const { return rendered_.load(std::memory_order_acquire); }

  // `frames` frames of interleaved stereo from frame `position` of the
  // endless song, times `gain`: the same samples as playing it through from
  // its start. Frames not rendered yet are silence; false when there were any.
  bool read(int64_t position, float* out, size_t frames, float gain) const;

  // The song's frames before it first loops, and the length of its loop.
  int64_t first_pass() const { return first_pass_; }
  int64_t loop_length() const { return end_ - first_pass_; }
  // The part of the loop kept apart from the first pass.
  int64_t join_length() const { return join_.load(std::memory_order_acquire); }
  // Memory the tape has written so far.
  int64_t bytes_used() const {
    return (std::min(rendered_.load(), first_pass_) + join_length()) * 2 *
           static_cast<int64_t>(sizeof(float));
  }

 private:
  // Where frame `position` of the endless song lies on the tape, and how
  // many frames from there on are consecutive; -1 when not rendered yet.
  int64_t locate(int64_t position, int64_t& run) const;

  ModulePlayer player_;
  // The first pass at [0, first_pass_), the join from first_pass_ on. Only
  // the frames written take memory.
  std::unique_ptr<float[]> pcm_;
  float block_[kBlock * 2] = {};
  int64_t first_pass_ = 0;  // where the song first jumps back
  int64_t loop_ = 0;        // the frame it jumps back to
  int64_t end_ = 0;         // first_pass_ + one loop: where the tape is complete
  std::atomic<int64_t> rendered_{0};  // frames of the song rendered so far
  std::atomic<int64_t> join_{0};      // the loop's first frames that differ from the first pass
};

}  // namespace vesk
