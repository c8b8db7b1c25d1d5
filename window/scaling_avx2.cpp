// The wideners with AVX2, for processors that have it (checked once before
// this set is handed out): the SSE2 ideas on 32-byte registers, and any
// enlargement by permutes, 8 window pixels at a time from the 8 source pixels
// that the group's first shows onwards.
#include "window/scaling_variants.h"

#if defined(__AVX2__)

#include <immintrin.h>

#include <cstddef>
#include <cstring>

namespace vesk::scaling {

namespace {

inline __m256i load(const uint8_t* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}
inline __m128i load128(const uint8_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}
inline void store(uint8_t* at, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), v);
}
inline void store(uint8_t* at, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v); }
inline __m256i lanes(int a, int b, int c, int d, int e, int f, int g, int h) {
  return _mm256_setr_epi32(a, b, c, d, e, f, g, h);
}

// Every pixel twice: 8 pixels of 4 bytes into 16.
void twice4(const uint8_t* source, const Spread& spread, uint8_t* destination) {
  const __m256i low = lanes(0, 0, 1, 1, 2, 2, 3, 3);
  const __m256i high = lanes(4, 4, 5, 5, 6, 6, 7, 7);
  int32_t c = 0;
  for (; c + 8 <= spread.count; c += 8) {
    const __m256i p = load(source + 4 * c);
    store(destination + 8 * c, _mm256_permutevar8x32_epi32(p, low));
    store(destination + 8 * c + 32, _mm256_permutevar8x32_epi32(p, high));
  }
  widen_rest4(source, spread, 2 * c, destination);
}

// Every pixel twice, each pair of registers streamed into every window row
// that shows the source row: nothing of the window passes through the caches.
void twice4_streamed(const uint8_t* source, const Spread& spread, uint8_t* destination,
                     std::ptrdiff_t pitch, int32_t rows) {
  const __m256i low = lanes(0, 0, 1, 1, 2, 2, 3, 3);
  const __m256i high = lanes(4, 4, 5, 5, 6, 6, 7, 7);
  for (int32_t c = 0; c + 8 <= spread.count; c += 8) {
    const __m256i p = load(source + 4 * c);
    const __m256i a = _mm256_permutevar8x32_epi32(p, low);
    const __m256i b = _mm256_permutevar8x32_epi32(p, high);
    uint8_t* out = destination + 8 * c;
    for (int32_t r = 0; r < rows; ++r, out += pitch) {
      _mm256_stream_si256(reinterpret_cast<__m256i*>(out), a);
      _mm256_stream_si256(reinterpret_cast<__m256i*>(out + 32), b);
    }
  }
}

// Every pixel three times: 8 pixels of 4 bytes into 24.
void thrice4(const uint8_t* source, const Spread& spread, uint8_t* destination) {
  const __m256i first = lanes(0, 0, 0, 1, 1, 1, 2, 2);
  const __m256i second = lanes(2, 3, 3, 3, 4, 4, 4, 5);
  const __m256i third = lanes(5, 5, 6, 6, 6, 7, 7, 7);
  int32_t c = 0;
  for (; c + 8 <= spread.count; c += 8) {
    const __m256i p = load(source + 4 * c);
    store(destination + 12 * c, _mm256_permutevar8x32_epi32(p, first));
    store(destination + 12 * c + 32, _mm256_permutevar8x32_epi32(p, second));
    store(destination + 12 * c + 64, _mm256_permutevar8x32_epi32(p, third));
  }
  widen_rest4(source, spread, 3 * c, destination);
}

// Every pixel twice: 16 pixels of 2 bytes into 32. The unpacks work within
// 128-bit halves, so the quarters are put in place first.
void twice2(const uint8_t* source, const Spread& spread, uint8_t* destination) {
  int32_t c = 0;
  for (; c + 16 <= spread.count; c += 16) {
    const __m256i p = _mm256_permute4x64_epi64(load(source + 2 * c), 0xD8);
    store(destination + 4 * c, _mm256_unpacklo_epi16(p, p));
    store(destination + 4 * c + 32, _mm256_unpackhi_epi16(p, p));
  }
  widen_rest2(source, spread, 2 * c, destination);
}

// Every pixel three times: 8 pixels of 2 bytes into 24, by byte shuffles.
void thrice2(const uint8_t* source, const Spread& spread, uint8_t* destination) {
  const __m128i first = _mm_setr_epi8(0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 4, 5, 4, 5);
  const __m128i second = _mm_setr_epi8(4, 5, 6, 7, 6, 7, 6, 7, 8, 9, 8, 9, 8, 9, 10, 11);
  const __m128i third =
      _mm_setr_epi8(10, 11, 10, 11, 12, 13, 12, 13, 12, 13, 14, 15, 14, 15, 14, 15);
  int32_t c = 0;
  for (; c + 8 <= spread.count; c += 8) {
    const __m128i p = load128(source + 2 * c);
    store(destination + 6 * c, _mm_shuffle_epi8(p, first));
    store(destination + 6 * c + 16, _mm_shuffle_epi8(p, second));
    store(destination + 6 * c + 32, _mm_shuffle_epi8(p, third));
  }
  widen_rest2(source, spread, 3 * c, destination);
}

// Any enlargement, 8 window pixels of 4 bytes per permute.
void enlarged4(const uint8_t* source, const Spread& spread, uint8_t* destination) {
  int32_t g = 0;
  for (; g < spread.groups; ++g) {
    const __m256i picks = _mm256_cvtepu8_epi32(
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(spread.group_lanes + 8 * g)));
    const __m256i p = load(source + 4 * static_cast<std::ptrdiff_t>(spread.group_first[g]));
    store(destination + 32 * g, _mm256_permutevar8x32_epi32(p, picks));
  }
  widen_rest4(source, spread, 8 * g, destination);
}

// Any enlargement, 8 window pixels of 2 bytes per byte shuffle: pick k of
// the group takes bytes 2k and 2k + 1.
void enlarged2(const uint8_t* source, const Spread& spread, uint8_t* destination) {
  const __m128i twice = _mm_set1_epi16(0x0202);
  const __m128i high_byte = _mm_set1_epi16(0x0100);
  int32_t g = 0;
  for (; g < spread.groups; ++g) {
    const __m128i picks = _mm_cvtepu8_epi16(
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(spread.group_lanes + 8 * g)));
    const __m128i bytes = _mm_add_epi16(_mm_mullo_epi16(picks, twice), high_byte);
    const __m128i p = load128(source + 2 * static_cast<std::ptrdiff_t>(spread.group_first[g]));
    store(destination + 16 * g, _mm_shuffle_epi8(p, bytes));
  }
  widen_rest2(source, spread, 8 * g, destination);
}

// Any repeats up to 8 (4-byte pixels) or 16 (2-byte pixels): one store of
// copies per source pixel, stepping on by its repeats.
template <int32_t bytes>
void counted(const uint8_t* source, const Spread& spread, uint8_t* destination) {
  const int32_t last = spread.width * bytes - 32;  // where the last whole store may go
  int32_t offset = 0;
  for (int32_t c = 0; c < spread.count && offset <= last; ++c) {
    __m256i copies;
    if constexpr (bytes == 4) {
      uint32_t value;
      std::memcpy(&value, source + 4 * c, 4);
      copies = _mm256_set1_epi32(static_cast<int32_t>(value));
    } else {
      uint16_t value;
      std::memcpy(&value, source + 2 * c, 2);
      copies = _mm256_set1_epi16(static_cast<int16_t>(value));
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

constexpr WidenerSet kAvx2{"avx2",
                           {twice2, plain_widen3, twice4},
                           {thrice2, plain_widen3, thrice4},
                           {enlarged2, nullptr, enlarged4},
                           {counted<2>, plain_widen3, counted<4>},
                           {16, 255, 8},
                           twice4_streamed};

}  // namespace

const WidenerSet* avx2_set() { return &kAvx2; }

}  // namespace vesk::scaling

#else

namespace vesk::scaling {
const WidenerSet* avx2_set() { return nullptr; }
}  // namespace vesk::scaling

#endif
