/*
 * Lets the browser run by sleeping through Emscripten for the given milliseconds.
 */
#include "web/page.h"

#include <emscripten.h>

namespace vesk {

void browser_turn(unsigned milliseconds) { emscripten_sleep(milliseconds); }

}  // namespace vesk
