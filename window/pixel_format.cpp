/*
 * Turns rows of 0x00RRGGBB words into the packed layouts of eight screen formats and decides which
 * implementation does it. The plain loops define the exact bytes; the vector sets are tables of
 * the same shape that hand their leftover pixels to these loops. Bits and masks go through
 * pixel_format_index() to an index, choose() looks it up in the set that fastest_converters()
 * picked, and convert_picture() runs the resulting function row by row. The index is the only link
 * between a format and its converter, so kPixelFormats and each ConverterSet must keep one order.
 */
#include "window/pixel_format.h"

#include <bit>
#include <cstring>

#include "base/processor.h"
#include "window/pixel_format_variants.h"

namespace vesk {

namespace conversion {

namespace {

// Bytes go out low first whatever the machine's own order. memcpy is used rather than a pointer
// cast because the destination may be at an odd address.
inline void store16(uint8_t* at, uint32_t value) {
  if constexpr (std::endian::native == std::endian::little) {
    const uint16_t v = static_cast<uint16_t>(value);
    std::memcpy(at, &v, 2);
  } else {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
  }
}

inline void store32(uint8_t* at, uint32_t value) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(at, &value, 4);
  } else {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
    at[2] = static_cast<uint8_t>(value >> 16);
    at[3] = static_cast<uint8_t>(value >> 24);
  }
}

// The value of one pixel in each 16-bit format.
inline uint32_t rgb565_pixel(uint32_t p) {
  const uint32_t r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
  // Each channel loses its low bits, without rounding: 0xFF8040 gives 0xF800 | 0x400 | 0x08 =
  // 0xFC08.
  return ((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3);
}
inline uint32_t bgr565_pixel(uint32_t p) {
  const uint32_t r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
  // The same pixel with red and blue exchanged: 0xFF8040 gives 0x4000 | 0x400 | 0x1F = 0x441F.
  return ((b & 0xF8) << 8) | ((g & 0xFC) << 3) | (r >> 3);
}
inline uint32_t rgb555_pixel(uint32_t p) {
  const uint32_t r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
  // Green keeps only five bits here and bit 15 stays 0: 0xFF8040 gives 0x7C00 | 0x200 | 0x08 =
  // 0x7E08.
  return ((r & 0xF8) << 7) | ((g & 0xF8) << 2) | (b >> 3);
}
inline uint32_t bgr555_pixel(uint32_t p) {
  const uint32_t r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
  return ((b & 0xF8) << 7) | ((g & 0xF8) << 2) | (r >> 3);
}

}  // namespace

// The 32-bit red-high screen holds the frame buffer's own words, top byte
// included; the C library already copies in the widest blocks it has.
void copy_rgb32(const uint32_t* source, void* destination, int32_t count) {
  // A negative count would turn into an enormous size_t, so it is stopped here; the loops below
  // stop it by their own condition.
  if (count > 0) std::memcpy(destination, source, static_cast<size_t>(count) * 4);
}

void plain_bgr32(const uint32_t* source, void* destination, int32_t count) {
  auto* out = static_cast<uint8_t*>(destination);
  for (int32_t i = 0; i < count; ++i, out += 4) {
    const uint32_t p = source[i];
    // The top byte is dropped, not carried over as in copy_rgb32(); the vector versions must clear
    // it too, to give the same bytes.
    store32(out, ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16));
  }
}

void plain_rgb24(const uint32_t* source, void* destination, int32_t count) {
  auto* out = static_cast<uint8_t*>(destination);
  for (int32_t i = 0; i < count; ++i, out += 3) {
    const uint32_t p = source[i];
    // The low byte comes first in memory, so 0xFF8040 becomes the bytes 40 80 FF.
    out[0] = static_cast<uint8_t>(p);
    out[1] = static_cast<uint8_t>(p >> 8);
    out[2] = static_cast<uint8_t>(p >> 16);
  }
}

void plain_bgr24(const uint32_t* source, void* destination, int32_t count) {
  auto* out = static_cast<uint8_t*>(destination);
  for (int32_t i = 0; i < count; ++i, out += 3) {
    const uint32_t p = source[i];
    out[0] = static_cast<uint8_t>(p >> 16);
    out[1] = static_cast<uint8_t>(p >> 8);
    out[2] = static_cast<uint8_t>(p);
  }
}

void plain_rgb565(const uint32_t* source, void* destination, int32_t count) {
  auto* out = static_cast<uint8_t*>(destination);
  for (int32_t i = 0; i < count; ++i) store16(out + 2 * i, rgb565_pixel(source[i]));
}

void plain_bgr565(const uint32_t* source, void* destination, int32_t count) {
  auto* out = static_cast<uint8_t*>(destination);
  for (int32_t i = 0; i < count; ++i) store16(out + 2 * i, bgr565_pixel(source[i]));
}

void plain_rgb555(const uint32_t* source, void* destination, int32_t count) {
  auto* out = static_cast<uint8_t*>(destination);
  for (int32_t i = 0; i < count; ++i) store16(out + 2 * i, rgb555_pixel(source[i]));
}

void plain_bgr555(const uint32_t* source, void* destination, int32_t count) {
  auto* out = static_cast<uint8_t*>(destination);
  for (int32_t i = 0; i < count; ++i) store16(out + 2 * i, bgr555_pixel(source[i]));
}

}  // namespace conversion

int32_t pixel_format_index(int32_t bits, uint32_t red_mask, uint32_t green_mask,
                           uint32_t blue_mask) {
  for (int32_t i = 0; i < kPixelFormatCount; ++i) {
    const PixelFormat& f = kPixelFormats[i];
    // All four values must agree: a screen reported as 15 bits finds nothing, even if its masks
    // are those of rgb555.
    if (f.bits == bits && f.red_mask == red_mask && f.green_mask == green_mask &&
        f.blue_mask == blue_mask) {
      return i;
    }
  }
  return -1;
}

int32_t pixel_format_named(std::string_view name) {
  for (int32_t i = 0; i < kPixelFormatCount; ++i) {
    if (name == kPixelFormats[i].name) return i;
  }
  return -1;
}

const ConverterSet& plain_converters() {
  using namespace conversion;
  // Same order as kPixelFormats; two entries exchanged would still compile and show wrong colours.
  static constexpr ConverterSet kPlain{
      "plain",
      {copy_rgb32, plain_bgr32, plain_rgb24, plain_bgr24, plain_rgb565, plain_bgr565,
       plain_rgb555, plain_bgr555}};
  return kPlain;
}

const ConverterSet* sse2_converters() {
  // Every x86-64 processor has SSE2; the set exists exactly where it is built.
  return conversion::sse2_set();
}

const ConverterSet* avx2_converters() {
  // The processor is asked before anything from the AVX2 file is called, and avx2_set() may still
  // be null when the build has no such set.
  return processor_has_avx2() ? conversion::avx2_set() : nullptr;
}

const ConverterSet& fastest_converters() {
  // The static makes the choice once, on first use, even with several threads calling. The plain
  // set is always there, so the search cannot end empty.
  static const ConverterSet& chosen = []() -> const ConverterSet& {
    if (const ConverterSet* set = avx2_converters()) return *set;
    if (const ConverterSet* set = sse2_converters()) return *set;
    return plain_converters();
  }();
  return chosen;
}

RowConverter choose(int32_t bits, uint32_t red_mask, uint32_t green_mask, uint32_t blue_mask) {
  const int32_t index = pixel_format_index(bits, red_mask, green_mask, blue_mask);
  // convert_picture() does not test its converter, so this nullptr has to be checked before going
  // on.
  if (index < 0) return nullptr;
  return fastest_converters().convert[index];
}

void convert_picture(RowConverter convert, const uint32_t* pixels, int32_t width, int32_t height,
                     void* target, int32_t pitch) {
  auto* row = static_cast<uint8_t*>(target);
  for (int32_t y = 0; y < height; ++y, row += pitch) {
    // Source rows are width pixels apart, target rows pitch bytes: 640 pixels of rgb24 fill 1920
    // bytes, and with a pitch of 2048 the other 128 are left untouched. The offset is multiplied
    // as size_t rather than int32_t.
    convert(pixels + static_cast<size_t>(y) * width, row, width);
  }
}

}  // namespace vesk
