#pragma once
// The show's window on the world: open, present, read key string, close.

#include <cstdint>

#include "base/key_ring.h"

namespace vesk {

class Display {
 public:
  virtual ~Display() = default;

  // 1 on success, 0 on any failure; shows no message of its own.
  virtual int32_t open(const char* name, int32_t width, int32_t height) = 0;
  // Shows width x height pixels 0x00RRGGBB once and collects the keys pressed
  // since the previous call into the key ring. 1 when shown (or skipped while
  // the show is in the background), 0 when the frame was dropped.
  virtual int32_t present(const uint32_t* pixels) = 0;
  // Releases what open made; harmless when repeated or after a failed open.
  virtual void close() = 0;

  // The oldest waiting key as a key string, or the empty string.
  KeyString read_key_string() { return KeyString::of(key_ring_.get()); }
  KeyRing& key_ring() { return key_ring_; }

  // A request to end the show that is not a key: the window closed, a signal,
  // a player's own quit key. It stands until the show ends, which it does at
  // the first moment it accepts an end (in the finale, once it is showing).
  void request_stop() { stop_requested_ = true; }
  bool stop_requested() const { return stop_requested_; }

 protected:
  KeyRing key_ring_;
  bool stop_requested_ = false;
};

}  // namespace vesk
