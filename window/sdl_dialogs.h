#pragma once
// Failures told in an SDL message box, and always on standard error too.

#include "base/dialogs.h"

namespace vesk {

class SdlDialogs final : public Dialogs {
 public:
  void error(const char* caption, const char* message) override;
};

}  // namespace vesk
