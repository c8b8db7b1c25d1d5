#pragma once
// The show's clock, as the show sees it.

namespace vesk {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds from an arbitrary origin; never goes backwards.
  virtual double seconds() = 0;
};

}  // namespace vesk
