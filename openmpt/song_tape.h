#pragma once
// The song rendered once into memory, so that it can play from any sample at
// once and exactly: its first pass, then of the looped part only the opening
// stretch that sounds different the first time round (the notes still
// ringing from the song's end); after that every time round is the same,
// sample for sample. The engine's rounding depends on where its blocks
// begin, so the song is always rendered in blocks of kBlock frames from its
// first sample, and kept as the 16-bit samples a capture's sound holds: that
// stream is "the song" for every room that plays it. The first pass is
// packed without loss (openmpt/sample_coder.h), each block of it predicted
// from an earlier one whole rows back where tracker music repeats itself,
// and unpacked as it plays; the engine is let go once the tape is complete.
//
// One thread fills the tape (fill) while another reads what is ready (read);
// neither waits for the other.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "openmpt/module_player.h"
#include "openmpt/sample_coder.h"

namespace vesk {

class SongTape {
 public:
  static constexpr int64_t kBlock = 1024;  // frames rendered at a time
  // A block packed as an earlier one plus what differs reads that one, which
  // may read one before it, at most this many deep: what a read unpacks at
  // most for one block.
  static constexpr int32_t kDeepestReference = 8;
  // How far back, in rows of the song, a block looks for one like it.
  static constexpr int32_t kFarthestRows = 512;

  SongTape() = default;
  SongTape(const SongTape&) = delete;
  SongTape& operator=(const SongTape&) = delete;

  // Loads the module, nothing rendered yet; false when the bytes are not a
  // module.
  bool load(std::span<const uint8_t> bytes);
  bool loaded() const { return first_pass_ > 0; }
  void free();

  // Renders up to `frames` more frames (whole blocks); true once the tape is
  // complete, when the engine is freed. Only one thread may fill.
  bool fill(int64_t frames);
  bool complete() const { return loaded() && rendered_.load(std::memory_order_acquire) >= end_; }
  // Frames of the song, from its first one, that can be read now; once the
  // tape is complete, every frame of the endless song can.
  int64_t ready() const { return ready_.load(std::memory_order_acquire); }

  // `frames` frames of interleaved stereo from frame `position` of the
  // endless song: the same samples as playing it through from its start.
  // Frames not ready yet are silence; false when there were any. One thread
  // at a time may read.
  bool read_samples(int64_t position, int16_t* out, size_t frames);
  // The same as the values a sound device plays, times `gain`.
  bool read(int64_t position, float* out, size_t frames, float gain);
  // A sample of the tape as read() gives it.
  static float value(int16_t sample, float gain) {
    return static_cast<float>(sample) * (gain / 32767.0f);
  }

  // The song's frames before it first loops, and the length of its loop.
  int64_t first_pass() const { return first_pass_; }
  int64_t loop_length() const { return end_ - first_pass_; }
  // The part of the loop kept apart from the first pass.
  int64_t join_length() const { return join_.load(std::memory_order_acquire); }
  // Frames packed together: a row of the song, or a whole part of one.
  int32_t packed_block() const { return block_; }
  // Memory the tape holds: the packed first pass and the join.
  int64_t bytes_used() const { return static_cast<int64_t>(chunks_.size_in_bytes()); }
  // The engine, while it renders: freed once the tape is complete.
  bool engine_loaded() const { return player_.loaded(); }

 private:
  // Storage that grows in chunks of its own, never moving what it holds, so
  // that a reader can go on while the filler adds to it.
  class Chunks {
   public:
    static constexpr size_t kChunk = 1 << 20;
    // Room for `count` chunks, none allocated yet.
    void set_most_chunks(size_t count);
    // Room for `size` bytes in one chunk (a new one when the last has too
    // little left); null when there is no more room.
    uint8_t* reserve(size_t size);
    // Takes the `size` bytes written at the latest reserve().
    void commit(size_t size);
    // The bytes taken.
    size_t size_in_bytes() const { return taken_.load(std::memory_order_acquire); }
    void clear();

   private:
    std::vector<std::unique_ptr<uint8_t[]>> chunks_;
    size_t in_use_ = 0;  // chunks allocated
    size_t used_ = 0;    // bytes used in the last of them
    std::atomic<size_t> taken_{0};
  };

  // A packed block of the first pass: its bytes, and how many blocks back
  // the one it reads lies (0: none).
  struct Packed {
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
    uint32_t back = 0;
  };

  // Blocks of the first pass unpacked for one reading thread, the latest
  // kept for the next read; a block's references are unpacked first.
  class Unpacker {
   public:
    void set_block(int32_t frames);
    void forget();
    const int16_t* block(const SongTape& tape, int64_t block);

   private:
    struct Slot {
      int64_t block = -1;
      uint64_t used = 0;
      std::vector<int16_t> samples;
    };
    Slot& slot_for(int64_t block);
    BlockUnpacker unpacker_;
    std::array<Slot, kDeepestReference + 2> slots_;
    uint64_t uses_ = 0;
  };

  // Where frame `position` of the endless song lies: a frame of the first
  // pass (`join` false), or of the join; -1 when not ready yet. `run` is how
  // many frames from there on are consecutive.
  int64_t locate(int64_t position, bool& join, int64_t& run) const;
  // Packs the pending frames as the next block of the first pass.
  void pack_pending();
  // The earlier block, whole rows back, whose frames look most like the
  // pending ones and that may be read from: -1 when none.
  int64_t likeliest_reference(int64_t block);
  // `count` more frames of the join: `frames`, or when null the first
  // pass's from where the loop goes on, which they equal.
  void add_to_join(int64_t count, const int16_t* frames);
  // Hands `put` the frames from `position` on as runs (where in the output,
  // the frames, how many), as far as they are ready; true when all were.
  template <class Put>
  bool copy(int64_t position, size_t frames, Put&& put);

  ModulePlayer player_;
  std::array<float, kBlock * 2> rendered_block_{};
  std::array<int16_t, kBlock * 2> samples_{};

  // What only packing needs, freed once the tape is complete: the frames not
  // packed yet, and a sketch of each recent block to find its likeliest
  // reference by (its mean channel's steps, every kSketchStep-th frame).
  struct Packing {
    static constexpr int32_t kSketchStep = 16;
    BlockPacker packer;
    std::vector<int16_t> pending;
    int32_t pending_frames = 0;
    std::vector<int16_t> sketches;  // a ring of the latest blocks' sketches
    int64_t sketch_blocks = 0;      // blocks the ring holds
    int32_t sketch_length = 0;
    std::vector<uint8_t> depth;     // of each block's chain of references
    Unpacker unpacker;              // for references and the join
  };
  std::unique_ptr<Packing> packing_;
  Unpacker reader_;

  Chunks chunks_;
  // The first pass, block by block, then the join, block by block (as they are).
  std::unique_ptr<Packed[]> packed_;
  std::unique_ptr<int16_t*[]> join_blocks_;
  int64_t first_blocks_ = 0;
  int32_t block_ = kMostBlockFrames;
  int64_t row_blocks_ = 0;     // blocks to a row, 0 when rows do not line up with them
  int64_t packed_frames_ = 0;  // of the first pass
  int64_t join_written_ = 0;   // frames of the join written so far

  int64_t first_pass_ = 0;  // where the song first jumps back
  int64_t loop_ = 0;        // the frame it jumps back to
  int64_t end_ = 0;         // first_pass_ + one loop: where the tape is complete
  std::atomic<int64_t> rendered_{0};  // frames of the song rendered so far
  std::atomic<int64_t> ready_{0};     // frames from the start that can be read
  std::atomic<int64_t> join_{0};      // the loop's first frames that differ from the first pass
};

}  // namespace vesk
