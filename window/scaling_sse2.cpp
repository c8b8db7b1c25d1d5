// The wideners with SSE2, which every x86-64 processor has. Whole scales
// spread a group of pixels with unpacks and shuffles; any other scale stores
// each source pixel as a register full of copies and steps on by its repeats,
// so that the next store overwrites the copies too many. Near the row's end,
// where a store would pass it, the plain widener finishes.
#include "window/scaling_variants.h"

#if defined(__SSE2__)

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace vesk::scaling {

namespace {

inline __m128i load(const uint8_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}
inline void store(uint8_t* at, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v); }

// Every pixel twice: 4 pixels of 4 bytes into 8.
void twice4(const uint8_t* source, const Spread& spread, uint8_t* destination) {
  int32_t c = 0;
  for (; c + 4 <= spread.count; c += 4) {
    const __m128i p = load(source + 4 * c);
    store(destination + 8 * c, _mm_unpacklo_epi32(p, p));
    store(destination + 8 * c + 16, _mm_unpackhi_epi32(p, p));
  }
  widen_rest4(source, spread, 2 * c, destination);
}

// Every pixel three times: 4 pixels of 4 bytes into 12.
void thrice4(const uint8_t* source, const Spread& spread, uint8_t* destination) {
  int32_t c = 0;
  for (; c + 4 <= spread.count; c += 4) {
    const __m128i p = load(source + 4 * c);
    store(destination + 12 * c, _mm_shuffle_epi32(p, _MM_SHUFFLE(1, 0, 0, 0)));
    store(destination + 12 * c + 16, _mm_shuffle_epi32(p, _MM_SHUFFLE(2, 2, 1, 1)));
    store(destination + 12 * c + 32, _mm_shuffle_epi32(p, _MM_SHUFFLE(3, 3, 3, 2)));
  }
  widen_rest4(source, spread, 3 * c, destination);
}

// Every pixel twice: 8 pixels of 2 bytes into 16.
void twice2(const uint8_t* source, const Spread& spread, uint8_t* destination) {
  int32_t c = 0;
  for (; c + 8 <= spread.count; c += 8) {
    const __m128i p = load(source + 2 * c);
    store(destination + 4 * c, _mm_unpacklo_epi16(p, p));
    store(destination + 4 * c + 16, _mm_unpackhi_epi16(p, p));
  }
  widen_rest2(source, spread, 2 * c, destination);
}

// Any repeats up to 4 (4-byte pixels) or 8 (2-byte pixels): one store of
// copies per source pixel. Offsets, not pointers: a short row has no whole
// store at all.
template <int32_t bytes>
void counted(const uint8_t* source, const Spread& spread, uint8_t* destination) {
  const int32_t last = spread.width * bytes - 16;  // where the last whole store may go
  int32_t offset = 0;
  for (int32_t c = 0; c < spread.count && offset <= last; ++c) {
    __m128i copies;
    if constexpr (bytes == 4) {
      uint32_t value;
      std::memcpy(&value, source + 4 * c, 4);
      copies = _mm_set1_epi32(static_cast<int32_t>(value));
    } else {
      uint16_t value;
      std::memcpy(&value, source + 2 * c, 2);
      copies = _mm_set1_epi16(static_cast<int16_t>(value));
    }
    store(destination + offset, copies);
    offset += spread.repeats[c] * bytes;
  }
  if constexpr (bytes == 4) {
    widen_rest4(source, spread, offset / 4, destination);
  } else {
    widen_rest2(source, spread, offset / 2, destination);
  }
}

constexpr WidenerSet kSse2{"sse2",
                           {twice2, plain_widen3, twice4},
                           {counted<2>, plain_widen3, thrice4},
                           {nullptr, nullptr, nullptr},
                           {counted<2>, plain_widen3, counted<4>},
                           {8, 255, 4}};

}  // namespace

const WidenerSet* sse2_set() { return &kSse2; }

void stream_row(uint8_t* destination, const uint8_t* source, size_t bytes) {
  // Ordinary stores up to the first 16-byte boundary and after the last.
  const size_t head = std::min(bytes, (16 - reinterpret_cast<uintptr_t>(destination) % 16) % 16);
  std::memcpy(destination, source, head);
  size_t i = head;
  for (; i + 64 <= bytes; i += 64) {
    const __m128i a = load(source + i);
    const __m128i b = load(source + i + 16);
    const __m128i c = load(source + i + 32);
    const __m128i d = load(source + i + 48);
    _mm_stream_si128(reinterpret_cast<__m128i*>(destination + i), a);
    _mm_stream_si128(reinterpret_cast<__m128i*>(destination + i + 16), b);
    _mm_stream_si128(reinterpret_cast<__m128i*>(destination + i + 32), c);
    _mm_stream_si128(reinterpret_cast<__m128i*>(destination + i + 48), d);
  }
  for (; i + 16 <= bytes; i += 16) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(destination + i), load(source + i));
  }
  std::memcpy(destination + i, source + i, bytes - i);
}

void stream_fence() { _mm_sfence(); }

}  // namespace vesk::scaling

#else

#include <cstring>

namespace vesk::scaling {
const WidenerSet* sse2_set() { return nullptr; }
void stream_row(uint8_t* destination, const uint8_t* source, size_t bytes) {
  std::memcpy(destination, source, bytes);
}
void stream_fence() {}
}  // namespace vesk::scaling

#endif
