#pragma once
// The show's one random generator: the same sequence on every platform.

#include <cstdint>

namespace vesk {

class Random {
 public:
  // state := state * 214013 + 2531011 (mod 2^32); the value is bits 16..30.
  int32_t next() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int32_t>((state_ >> 16) & 0x7FFF);
  }

  // Seeds with x truncated toward zero to 32 bits, then discards one value.
  void seed_random(double x);
  // next() / 32768: 0 <= u <= 32767 / 32768.
  double uniform() { return next() / 32768.0; }
  // a..b inclusive (swapped when b < a), rounded halves to even, so the two
  // ends come out about half as often as the values between.
  int32_t random_integer(int32_t a, int32_t b);
  // a up to just below b (swapped when b < a).
  double random_real(double a, double b);

  uint32_t state() const { return state_; }
  void set_state(uint32_t state) { state_ = state; }

 private:
  uint32_t state_ = 1;
};

}  // namespace vesk
