#pragma once
// The frame buffer's 0x00RRGGBB pixels turned into the screen's own format,
// one row at a time. Eight formats are known; choose() picks the converter
// for one of them, or none.

#include <array>
#include <cstdint>
#include <string_view>

namespace vesk {

// Converts count source pixels into count packed pixels at destination (4, 3
// or 2 bytes each, multi-byte values little-endian). No state, no allocation;
// neither pointer needs any alignment beyond the source's four bytes.
using RowConverter = void (*)(const uint32_t* source, void* destination, int32_t count);

// A format the screen may have: its bit count and colour masks.
struct PixelFormat {
  const char* name;  // as --format spells it
  int32_t bits;      // bits per pixel of storage: 32, 24 or 16
  uint32_t red_mask;
  uint32_t green_mask;
  uint32_t blue_mask;

  int32_t bytes_per_pixel() const { return bits / 8; }
};

inline constexpr int32_t kPixelFormatCount = 8;

// The known formats in the order choose() tries them: deeper first, and within
// a depth red in the high bits first. A 15-bit screen counts 16 bits.
inline constexpr std::array<PixelFormat, kPixelFormatCount> kPixelFormats = {{
    {"rgb32", 32, 0xFF0000, 0xFF00, 0xFF},
    {"bgr32", 32, 0xFF, 0xFF00, 0xFF0000},
    {"rgb24", 24, 0xFF0000, 0xFF00, 0xFF},
    {"bgr24", 24, 0xFF, 0xFF00, 0xFF0000},
    {"rgb565", 16, 0xF800, 0x7E0, 0x1F},
    {"bgr565", 16, 0x1F, 0x7E0, 0xF800},
    {"rgb555", 16, 0x7C00, 0x3E0, 0x1F},
    {"bgr555", 16, 0x1F, 0x3E0, 0x7C00},
}};

// The index in kPixelFormats of the format that matches all four values
// exactly, or -1.
int32_t pixel_format_index(int32_t bits, uint32_t red_mask, uint32_t green_mask,
                           uint32_t blue_mask);
// The index of the format with this --format name, or -1.
int32_t pixel_format_named(std::string_view name);

// The converter for a screen of this format (the fastest this processor
// runs), or nullptr when the format is not one of the eight.
RowConverter choose(int32_t bits, uint32_t red_mask, uint32_t green_mask, uint32_t blue_mask);

// One converter per format, indexed like kPixelFormats.
struct ConverterSet {
  const char* name;
  std::array<RowConverter, kPixelFormatCount> convert;
};

// Pixel by pixel; every other set gives exactly its bytes.
const ConverterSet& plain_converters();
// The vector sets, or nullptr where this build or this processor lacks them.
const ConverterSet* sse2_converters();
const ConverterSet* avx2_converters();
// The set choose() hands out: the widest the processor has, picked once.
const ConverterSet& fastest_converters();

// Converts a whole picture of width x height pixels, rows without gaps, into
// rows that start pitch bytes apart.
void convert_picture(RowConverter convert, const uint32_t* pixels, int32_t width, int32_t height,
                     void* target, int32_t pitch);

}  // namespace vesk
