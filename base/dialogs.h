#pragma once
// How the show tells the user about a failure.

#include <cstdio>

namespace vesk {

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
