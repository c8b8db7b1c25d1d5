#pragma once
// Showing a whole row of half-resolution cells at once: the same pixels as
// plot_block for every cell of the row, written a screen row at a time.

#include <cstdint>

#include "base/frame_buffer.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace vesk {

inline constexpr int32_t kBlockRowCells = kScreenWidth / 2;

// plot_block(x, y, cells[x]) for x = 0..319: screen rows 2y and 2y + 1, each
// cell twice, columns 0 and 639 and rows 0 and 479 left alone.
inline void plot_block_row(FrameBuffer& frame, int32_t y, const uint32_t* cells) {
  alignas(16) uint32_t doubled[kScreenWidth];
  int32_t x = 0;
#if defined(__SSE2__)
  for (; x + 4 <= kBlockRowCells; x += 4) {
    const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + x));
    _mm_store_si128(reinterpret_cast<__m128i*>(doubled + 2 * x), _mm_unpacklo_epi32(four, four));
    _mm_store_si128(reinterpret_cast<__m128i*>(doubled + 2 * x + 4),
                    _mm_unpackhi_epi32(four, four));
  }
#elif defined(__wasm_simd128__)
  for (; x + 4 <= kBlockRowCells; x += 4) {
    const v128_t four = wasm_v128_load(cells + x);
    wasm_v128_store(doubled + 2 * x, wasm_i32x4_shuffle(four, four, 0, 0, 1, 1));
    wasm_v128_store(doubled + 2 * x + 4, wasm_i32x4_shuffle(four, four, 2, 2, 3, 3));
  }
#else
  for (; x < kBlockRowCells; ++x) doubled[2 * x] = doubled[2 * x + 1] = cells[x];
#endif
  for (int32_t row = 2 * y; row <= 2 * y + 1; ++row) {
    if (row < 1 || row > kScreenHeight - 2) continue;
    uint32_t* line = frame.data() + row * kScreenWidth;
    for (int32_t column = 1; column < kScreenWidth - 1; ++column) line[column] = doubled[column];
  }
}

}  // namespace vesk
