#pragma once
// Failures told on the page, in a sentence under the picture.

#include "base/dialogs.h"
#include "web/page.h"

namespace vesk {

class PageDialogs final : public Dialogs {
 public:
  void error(const char* caption, const char* message) override { page_error(caption, message); }
};

}  // namespace vesk
