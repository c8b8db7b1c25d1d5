/*
 * Two running counts, published_ and taken_, place each side in the ring modulo its size. One
 * mutex guards them with the slot states and the closed and aborted flags, and each change wakes
 * both sides. A slot's contents are touched outside the lock, by the side it was handed to.
 */
#include "capture/frame_slots.h"

namespace vesk {

FrameSlots::FrameSlots(size_t count, size_t pixels, size_t sound)
    : slots_(count), states_(count, State::free) {
  for (Slot& slot : slots_) {
    slot.pixels.resize(pixels);
    slot.sound.reserve(sound);
  }
}

FrameSlots::Slot* FrameSlots::acquire() {
  std::unique_lock lock(mutex_);
  // With 3 slots and 4 published, this waits for slot 1 even if slot 2 is free, which keeps the
  // frame order.
  const size_t next = published_ % slots_.size();
  changed_.wait(lock, [&] { return aborted_ || states_[next] == State::free; });
  return aborted_ ? nullptr : &slots_[next];
}

void FrameSlots::publish() {
  {
    std::lock_guard lock(mutex_);
    states_[published_ % slots_.size()] = State::ready;
    ++published_;
  }
  changed_.notify_all();
}

FrameSlots::Slot* FrameSlots::take() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return aborted_ || closed_ || taken_ < published_; });
  // Closing alone does not end this: published slots are still handed out until the counts meet.
  if (aborted_ || taken_ == published_) return nullptr;
  const size_t index = taken_ % slots_.size();
  ++taken_;
  states_[index] = State::busy;
  return &slots_[index];
}

void FrameSlots::release(Slot* slot) {
  {
    std::lock_guard lock(mutex_);
    states_[static_cast<size_t>(slot - slots_.data())] = State::free;
  }
  changed_.notify_all();
}

void FrameSlots::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
}

void FrameSlots::abort() {
  {
    std::lock_guard lock(mutex_);
    aborted_ = true;
  }
  changed_.notify_all();
}

bool FrameSlots::aborted() const {
  std::lock_guard lock(mutex_);
  return aborted_;
}

}  // namespace vesk
