// The eight row converters: the table's value for every pixel, the same bytes
// from every variant wherever a pixel falls in the row, and the choice.
#include "window/pixel_format.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace vesk {
namespace {

enum { rgb32, bgr32, rgb24, bgr24, rgb565, bgr565, rgb555, bgr555 };

// A pixel and its value in each format, indexed like kPixelFormats; the bytes
// on the screen are the value's low bytes, lowest first.
struct Case {
  uint32_t pixel;
  uint32_t value[kPixelFormatCount];
};

constexpr Case kCases[] = {
    // white, pure red, green and blue
    {0x00FFFFFF, {0x00FFFFFF, 0x00FFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFF, 0xFFFF, 0x7FFF, 0x7FFF}},
    {0x00FF0000, {0x00FF0000, 0x000000FF, 0xFF0000, 0x0000FF, 0xF800, 0x001F, 0x7C00, 0x001F}},
    {0x0000FF00, {0x0000FF00, 0x0000FF00, 0x00FF00, 0x00FF00, 0x07E0, 0x07E0, 0x03E0, 0x03E0}},
    {0x000000FF, {0x000000FF, 0x00FF0000, 0x0000FF, 0xFF0000, 0x001F, 0xF800, 0x001F, 0x7C00}},
    // just below the first step of every 16-bit channel, then on it
    {0x00070307, {0x00070307, 0x00070307, 0x070307, 0x070307, 0x0000, 0x0000, 0x0000, 0x0000}},
    {0x00080408, {0x00080408, 0x00080408, 0x080408, 0x080408, 0x0821, 0x0821, 0x0401, 0x0401}},
    // every channel just below one of its steps
    {0x00F7FBF7, {0x00F7FBF7, 0x00F7FBF7, 0xF7FBF7, 0xF7FBF7, 0xF7DE, 0xF7DE, 0x7BFE, 0x7BFE}},
    {0x00123456, {0x00123456, 0x00563412, 0x123456, 0x563412, 0x11AA, 0x51A2, 0x08CA, 0x28C2}},
    // the top byte reaches the screen only through the red-high 32-bit copy
    {0xAB123456, {0xAB123456, 0x00563412, 0x123456, 0x563412, 0x11AA, 0x51A2, 0x08CA, 0x28C2}},
    {0xFF000000, {0xFF000000, 0x00000000, 0x000000, 0x000000, 0x0000, 0x0000, 0x0000, 0x0000}},
};
constexpr int32_t kCaseCount = sizeof(kCases) / sizeof(kCases[0]);

std::vector<const ConverterSet*> every_set() {
  std::vector<const ConverterSet*> sets = {&plain_converters()};
  if (const ConverterSet* set = sse2_converters()) sets.push_back(set);
  if (const ConverterSet* set = avx2_converters()) sets.push_back(set);
  return sets;
}

// The hand-picked pixels cycled over a row long enough for whole groups and
// leftovers, so each pixel is met both ways.
TEST(PixelFormat, EveryPixelGetsTheTableValue) {
  constexpr int32_t kLength = 77;
  std::vector<uint32_t> row(kLength);
  for (int32_t i = 0; i < kLength; ++i) row[i] = kCases[i % kCaseCount].pixel;
  for (const ConverterSet* set : every_set()) {
    for (int32_t f = 0; f < kPixelFormatCount; ++f) {
      const int32_t bytes = kPixelFormats[f].bytes_per_pixel();
      std::vector<uint8_t> out(static_cast<size_t>(bytes) * kLength, 0xEE);
      set->convert[f](row.data(), out.data(), kLength);
      for (int32_t i = 0; i < kLength; ++i) {
        const uint32_t expected = kCases[i % kCaseCount].value[f];
        uint32_t got = 0;
        for (int32_t k = 0; k < bytes; ++k) got |= uint32_t{out[i * bytes + k]} << (8 * k);
        ASSERT_EQ(got, expected) << set->name << " " << kPixelFormats[f].name << " pixel " << i
                                 << " = " << std::hex << row[i];
      }
    }
  }
}

// Random rows of awkward lengths at awkward addresses: every vector variant
// writes exactly the plain bytes and nothing outside the row.
TEST(PixelFormat, VectorVariantsMatchThePlainLoops) {
  const std::vector<const ConverterSet*> sets = every_set();
  if (sets.size() == 1) GTEST_SKIP() << "no vector variant on this processor";
  std::mt19937 random(20240601);
  constexpr uint8_t kGuard = 0xA5;
  constexpr int32_t kSlack = 8;
  for (const int32_t length : {0, 1, 3, 7, 9, 15, 17, 640, 641}) {
    for (const int32_t source_offset : {0, 1, 3}) {
      // Exactly as long as needed, so a read past the row's end is an error
      // under the address sanitizer.
      std::vector<uint32_t> source(source_offset + length);
      for (uint32_t& p : source) p = static_cast<uint32_t>(random());
      for (int32_t f = 0; f < kPixelFormatCount; ++f) {
        const size_t row_bytes = static_cast<size_t>(kPixelFormats[f].bytes_per_pixel()) * length;
        std::vector<uint8_t> expected(row_bytes);
        plain_converters().convert[f](source.data() + source_offset, expected.data(), length);
        for (const ConverterSet* set : sets) {
          for (const int32_t target_offset : {0, 1, 2, 5}) {
            std::vector<uint8_t> target(row_bytes + 2 * kSlack, kGuard);
            set->convert[f](source.data() + source_offset, target.data() + kSlack + target_offset,
                            length);
            const std::string where = std::string(set->name) + " " + kPixelFormats[f].name +
                                      " length " + std::to_string(length) + " offsets " +
                                      std::to_string(source_offset) + "/" +
                                      std::to_string(target_offset);
            for (size_t i = 0; i < target.size(); ++i) {
              const size_t start = kSlack + target_offset;
              const uint8_t want =
                  i >= start && i < start + row_bytes ? expected[i - start] : kGuard;
              ASSERT_EQ(target[i], want) << where << " byte " << i;
            }
          }
        }
      }
    }
  }
}

TEST(PixelFormat, ChoiceNeedsAnExactRow) {
  for (int32_t f = 0; f < kPixelFormatCount; ++f) {
    const PixelFormat& format = kPixelFormats[f];
    EXPECT_EQ(pixel_format_index(format.bits, format.red_mask, format.green_mask, format.blue_mask),
              f);
    EXPECT_EQ(choose(format.bits, format.red_mask, format.green_mask, format.blue_mask),
              fastest_converters().convert[f])
        << format.name;
    EXPECT_EQ(pixel_format_named(format.name), f);
  }
  const struct {
    int32_t bits;
    uint32_t red, green, blue;
  } misses[] = {
      {15, 0x7C00, 0x3E0, 0x1F},       // a 15-bit screen counts 16 bits
      {15, 0x1F, 0x3E0, 0x7C00},
      {16, 0x7E0, 0xF800, 0x1F},       // red and green swapped
      {32, 0xFF00, 0xFF0000, 0xFF},
      {24, 0xFF00, 0xFF, 0xFF0000},
      {24, 0xF800, 0x7E0, 0x1F},       // right masks, wrong depth
      {16, 0xFF0000, 0xFF00, 0xFF},
      {32, 0x7C00, 0x3E0, 0x1F},
      {32, 0xFF000000, 0xFF0000, 0xFF00},  // red in the top byte
      {16, 0xF800, 0x7E0, 0x3F},       // one bit too many
      {8, 0xE0, 0x1C, 0x3},
      {0, 0, 0, 0},
  };
  for (const auto& m : misses) {
    EXPECT_EQ(choose(m.bits, m.red, m.green, m.blue), nullptr)
        << m.bits << " " << std::hex << m.red << " " << m.green << " " << m.blue;
  }
  for (const char* name : {"", "rgb", "RGB32", "rgb32 ", "bgr16", "rgb888"}) {
    EXPECT_EQ(pixel_format_named(name), -1) << name;
  }
}

// The widest set the processor has is the one handed out.
TEST(PixelFormat, FastestSetIsTheWidestAvailable) {
  const ConverterSet* expected = avx2_converters();
  if (expected == nullptr) expected = sse2_converters();
  if (expected == nullptr) expected = &plain_converters();
  EXPECT_EQ(&fastest_converters(), expected);
}

// A picture goes row by row into rows pitch bytes apart; the bytes between
// rows are the screen's and stay as they were.
TEST(PixelFormat, PictureRowsFollowThePitch) {
  constexpr int32_t kWidth = 5, kHeight = 3, kPitch = kWidth * 2 + 6;
  uint32_t pixels[kWidth * kHeight];
  for (int32_t i = 0; i < kWidth * kHeight; ++i) pixels[i] = 0x00FF0000u >> (i % 3 * 8);
  std::vector<uint8_t> screen(kPitch * kHeight, 0x77);
  convert_picture(choose(16, 0xF800, 0x7E0, 0x1F), pixels, kWidth, kHeight, screen.data(), kPitch);
  const uint16_t colours[3] = {0xF800, 0x07E0, 0x001F};
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kPitch; ++x) {
      const uint8_t got = screen[y * kPitch + x];
      if (x < kWidth * 2) {
        const uint16_t value = colours[(y * kWidth + x / 2) % 3];
        EXPECT_EQ(got, x % 2 == 0 ? value & 0xFF : value >> 8) << x << "," << y;
      } else {
        EXPECT_EQ(got, 0x77) << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace vesk
