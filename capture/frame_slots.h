#pragma once
// Frames on their way from the show's thread to the threads that write them:
// a fixed ring of slots, filled in frame order and taken in the same order,
// so the show never waits on an encoder unless every slot is still in use.
// Everything is allocated once, when the ring is made.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace vesk {

class FrameSlots {
 public:
  struct Slot {
    int64_t frame = 0;
    std::vector<uint32_t> pixels;
    std::vector<int16_t> sound;
  };

  // `count` slots of `pixels` pixels and room for `sound` samples each.
  FrameSlots(size_t count, size_t pixels, size_t sound);

  // The show's side: the next slot in order once it is free, to be filled and
  // handed back with publish(); nullptr once aborted.
  Slot* acquire();
  void publish();

  // The writers' side: the oldest published slot not yet taken, to be handed
  // back with release() once written; nullptr once closed and every slot
  // taken, or once aborted.
  Slot* take();
  void release(Slot* slot);

  // Nothing more will be published: take() returns nullptr after the last.
  void close();
  // Stops both sides now: acquire() and take() return nullptr.
  void abort();
  bool aborted() const;

 private:
  enum class State { free, ready, busy };

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Slot> slots_;
  std::vector<State> states_;
  uint64_t published_ = 0;  // slots published so far
  uint64_t taken_ = 0;      // slots taken so far
  bool closed_ = false;
  bool aborted_ = false;
};

}  // namespace vesk
