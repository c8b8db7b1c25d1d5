#pragma once
// Failures told in an SDL message box, and always on standard error too.

#include <atomic>

#include "base/dialogs.h"

namespace vesk {

class SdlDialogs final : public Dialogs {
 public:
  // `stop_signal`, set from outside (by a signal handler), takes the box
  // down: a request to stop is honoured while it waits for the user too.
  explicit SdlDialogs(const std::atomic<int>* stop_signal = nullptr) : stop_signal_(stop_signal) {}
  void error(const char* caption, const char* message) override;

 private:
  const std::atomic<int>* stop_signal_;
};

}  // namespace vesk
