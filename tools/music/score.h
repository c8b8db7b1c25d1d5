#pragma once
// The show's music as notes: an intro for the loading screen, then four
// sections of about thirty seconds each, looping back to the first.

#include "tools/music/xm.h"

namespace music {

Module compose();

}  // namespace music
