#pragma once
// The wideners behind each set. The vector variants hand the window pixels
// they cannot store whole to the plain ones. No inline helpers here: a copy
// compiled into the AVX2 file could be the one the linker keeps for every
// caller.

#include <cstddef>
#include <cstdint>

#include "window/scaling.h"

namespace vesk::scaling {

// Window pixels from..spread.width - 1 of every row, pixel by pixel from
// spread.columns, for pixels of 2, 3 and 4 bytes.
void widen_rest2(const uint8_t* source, const Spread& spread, int32_t from, uint8_t* destination);
void widen_rest3(const uint8_t* source, const Spread& spread, int32_t from, uint8_t* destination);
void widen_rest4(const uint8_t* source, const Spread& spread, int32_t from, uint8_t* destination);

// The whole row that way: the plain set's only widener.
void plain_widen2(const uint8_t* source, const Spread& spread, uint8_t* destination);
void plain_widen3(const uint8_t* source, const Spread& spread, uint8_t* destination);
void plain_widen4(const uint8_t* source, const Spread& spread, uint8_t* destination);

// Copies a finished window row (in this processor's cache) to window memory
// that another process reads next: with streaming stores, past the caches,
// where the build has them; else a plain copy. stream_fence() then makes
// every such store visible before the screen is told to read.
void stream_row(uint8_t* destination, const uint8_t* source, size_t bytes);
void stream_fence();

// The vector sets as built, whether or not this processor runs them; nullptr
// where the build has none.
const WidenerSet* sse2_set();
const WidenerSet* avx2_set();

}  // namespace vesk::scaling
