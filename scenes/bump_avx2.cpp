// The bump-mapped strip eight cells down a column at a time (the pictures are
// column-major), with AVX2 gathers for the light map and the additions.
#include "scenes/bump_strip.h"

#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace vesk {

#if defined(__AVX2__)

namespace {

__m256i set(int32_t v) { return _mm256_set1_epi32(v); }

// Lanes where 0 <= v < limit keep v, the others become 0.
__m256i inside_or_zero(__m256i v, int32_t limit) {
  const __m256i inside = _mm256_and_si256(_mm256_cmpgt_epi32(v, set(-1)),
                                          _mm256_cmpgt_epi32(set(limit), v));
  return _mm256_and_si256(v, inside);
}

// Rows j of eight columns: an 8 x 8 transposition of column[0..7].
void transpose(const __m256i column[8], uint32_t* cells, int32_t x) {
  const __m256i t0 = _mm256_unpacklo_epi32(column[0], column[1]);
  const __m256i t1 = _mm256_unpackhi_epi32(column[0], column[1]);
  const __m256i t2 = _mm256_unpacklo_epi32(column[2], column[3]);
  const __m256i t3 = _mm256_unpackhi_epi32(column[2], column[3]);
  const __m256i t4 = _mm256_unpacklo_epi32(column[4], column[5]);
  const __m256i t5 = _mm256_unpackhi_epi32(column[4], column[5]);
  const __m256i t6 = _mm256_unpacklo_epi32(column[6], column[7]);
  const __m256i t7 = _mm256_unpackhi_epi32(column[6], column[7]);
  const __m256i u0 = _mm256_unpacklo_epi64(t0, t2);
  const __m256i u1 = _mm256_unpackhi_epi64(t0, t2);
  const __m256i u2 = _mm256_unpacklo_epi64(t1, t3);
  const __m256i u3 = _mm256_unpackhi_epi64(t1, t3);
  const __m256i u4 = _mm256_unpacklo_epi64(t4, t6);
  const __m256i u5 = _mm256_unpackhi_epi64(t4, t6);
  const __m256i u6 = _mm256_unpacklo_epi64(t5, t7);
  const __m256i u7 = _mm256_unpackhi_epi64(t5, t7);
  const __m256i rows[8] = {
      _mm256_permute2x128_si256(u0, u4, 0x20), _mm256_permute2x128_si256(u1, u5, 0x20),
      _mm256_permute2x128_si256(u2, u6, 0x20), _mm256_permute2x128_si256(u3, u7, 0x20),
      _mm256_permute2x128_si256(u0, u4, 0x31), _mm256_permute2x128_si256(u1, u5, 0x31),
      _mm256_permute2x128_si256(u2, u6, 0x31), _mm256_permute2x128_si256(u3, u7, 0x31)};
  for (int32_t j = 0; j < 8; ++j) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(cells + j * kBumpCellsAcross + x), rows[j]);
  }
}

// The eight cells of a strip's column x, rows y0..y0 + 7, one per lane.
__m256i column_avx2(const BumpStrip& strip, int32_t x, int32_t y0) {
  static_assert(kBumpStripRows == 8);
  const int* levels = reinterpret_cast<const int*>(strip.levels);  // read at byte offsets
  const int32_t cell = x * 240 + y0;
  // dx, dy side by side in 16 bits each: one cell's pair in each lane, dx
  // in the low half.
  const __m256i pairs = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(strip.normals + cell));
  const __m256i dx = _mm256_srai_epi32(_mm256_slli_epi32(pairs, 16), 16);
  const __m256i dy = _mm256_srai_epi32(pairs, 16);
  const __m256i colour =
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(strip.colours + cell));
  const __m256i ys = _mm256_add_epi32(set(y0), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));

  const __m256i across = _mm256_sub_epi32(dx, set(x));
  const __m256i down = _mm256_sub_epi32(dy, ys);
  __m256i lit = set(1);  // the first light finds the cell empty: blue 1
  for (int32_t l = 0; l < 3; ++l) {
    const __m256i u = inside_or_zero(_mm256_add_epi32(across, set(strip.origin_x[l])), 321);
    const __m256i v = inside_or_zero(_mm256_add_epi32(down, set(strip.origin_y[l])), 241);
    const __m256i index = _mm256_add_epi32(u, _mm256_mullo_epi32(v, set(321)));
    const __m256i level = _mm256_and_si256(_mm256_i32gather_epi32(levels, index, 1), set(255));
    const int* additions = reinterpret_cast<const int*>(strip.additions[l]);
    lit = _mm256_add_epi32(lit, _mm256_i32gather_epi32(additions, level, 4));
  }
  const __m256i field_low = set(static_cast<int32_t>(kFieldLow));
  const __m256i field_mask = set(static_cast<int32_t>(kFieldMask));
  const __m256i over = _mm256_and_si256(
      _mm256_or_si256(_mm256_srli_epi32(lit, 8), _mm256_srli_epi32(lit, 9)), field_low);
  lit = _mm256_and_si256(
      _mm256_or_si256(lit, _mm256_sub_epi32(_mm256_slli_epi32(over, 8), over)), field_mask);
  lit = _mm256_and_si256(lit, _mm256_cmpgt_epi32(ys, _mm256_setzero_si256()));  // row 0 is never lit

  const __m256i picture = _mm256_or_si256(
      _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(colour, set(0xFF0000)), 4),
                      _mm256_slli_epi32(_mm256_and_si256(colour, set(0xFF00)), 2)),
      _mm256_and_si256(colour, set(0xFF)));
  const __m256i mean =
      _mm256_and_si256(_mm256_srli_epi32(_mm256_add_epi32(lit, picture), 1), field_mask);
  return _mm256_or_si256(
      _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(mean, 4), set(0xFF0000)),
                      _mm256_and_si256(_mm256_srli_epi32(mean, 2), set(0xFF00))),
      _mm256_and_si256(mean, set(0xFF)));
}

void strip_avx2(const BumpStrip& strip, int32_t y0, uint32_t* cells) {
  for (int32_t x = 0; x < kBumpCellsAcross; x += 8) {
    __m256i columns[8];
    for (int32_t i = 0; i < 8; ++i) columns[i] = column_avx2(strip, x + i, y0);
    transpose(columns, cells, x);
  }
}

}  // namespace

LightStripFunction light_strip_avx2() { return strip_avx2; }

#else

LightStripFunction light_strip_avx2() { return nullptr; }

#endif

}  // namespace vesk
