/*
 * Passes on the start point's clock and, until the start is live, yields to the browser at most
 * every 100 ms.
 */
#include "web/skip_turns.h"

#include "web/page.h"

namespace vesk {

double SkipTurnsClock::seconds() {
  if (!start_.live()) {
    const auto now = std::chrono::steady_clock::now();
    if (now - last_turn_ >= std::chrono::milliseconds(100)) {
      browser_turn();
      last_turn_ = std::chrono::steady_clock::now();
    }
  }
  return start_.clock().seconds();
}

}  // namespace vesk
