#pragma once
// The instruments of the show's music, synthesised from nothing: drums from
// swept sines and filtered noise, tones from sums of harmonics.

#include <vector>

#include "tools/music/xm.h"

namespace music {

// Instrument numbers as the patterns use them (1-based, as in the format).
enum InstrumentId : uint8_t {
  kKick = 1,
  kSnare,
  kClosedHat,
  kOpenHat,
  kCrash,
  kRiser,
  kBass,
  kPad,
  kLead,
  kPluck,
  kBell,
  kInstrumentCount = kBell
};

std::vector<Instrument> make_instruments();

// The note that drums and noises are played at: their samples sound at the
// rate they were made for.
inline constexpr int kDrumNote = 60;

}  // namespace music
