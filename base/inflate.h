#pragma once
// Inflating a deflate stream (RFC 1951), for the browser's program, which
// carries its assets deflated.

#include <cstdint>
#include <span>

namespace vesk {

// Inflates the raw deflate stream `in` into `out`, which it must fill
// exactly. False on any fault of the stream, or when the sizes disagree.
bool inflate_raw(std::span<const uint8_t> in, std::span<uint8_t> out);

}  // namespace vesk
