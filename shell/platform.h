#pragma once
// What the show needs from the machine besides the display and the music.

#include <cstdio>

namespace vesk {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds from an arbitrary origin; never goes backwards.
  virtual double seconds() = 0;
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Tells the user about a failure and returns once they have seen it.
  virtual void error(const char* caption, const char* message) = 0;
};

// Where no message box can be shown: one line on standard error.
class StderrDialogs final : public Dialogs {
 public:
  void error(const char* caption, const char* message) override {
    std::fprintf(stderr, "%s: %s\n", caption, message);
  }
};

}  // namespace vesk
