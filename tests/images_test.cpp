// The pictures: their files, their decoding, the slots they land in, and the
// properties the scenes rely on (the ball's disc, seamless textures, glyphs).
#include "base/images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/resources.h"

#if defined(__linux__)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vesk {
namespace {

// Checks how picture files become pixels: the assets against the bytes built into the program, the
// bitmap and PNG decoders, and the loading of decoded pictures into slots and font cells. Small
// files are assembled by hand with make_bitmap and make_png and passed to the decoders, while
// tests of the real art share one loaded Images through everything(). Expected values come from
// raw file bytes, from the decoders' output or from literals in the test. The page test releases
// the resources' memory in mid-run, so tests after it rely on the bytes being readable again.
void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(v & 255);
  out.push_back((v >> 8) & 255);
}
// Low half first, so 0x11223344 goes out as 44 33 22 11.
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// A bitmap file with a 40-byte header, 8 bits per pixel, bottom row stored
// first; `rows` are given top row first, as palette indices.
std::vector<uint8_t> make_bitmap(const std::vector<uint32_t>& palette,
                                 const std::vector<std::vector<uint8_t>>& rows) {
  // The first row sets the width for the whole picture, so there must be one, and no other row may
  // be shorter.
  const uint32_t width = static_cast<uint32_t>(rows[0].size());
  const uint32_t height = static_cast<uint32_t>(rows.size());
  // Stored rows are padded to a multiple of four bytes: width 2 gives a stride of 4, width 571
  // gives 572.
  const uint32_t stride = (width + 3) & ~3u;
  // Pixel data starts after the 14-byte file header, the 40-byte info header and four bytes per
  // palette entry, so one colour gives 58 and 256 colours give 1078.
  const uint32_t offset = 14 + 40 + 4 * static_cast<uint32_t>(palette.size());
  std::vector<uint8_t> out = {'B', 'M'};
  put32(out, offset + stride * height);
  put32(out, 0);
  put32(out, offset);
  for (uint32_t v : {40u, width, height}) put32(out, v);
  put16(out, 1);
  put16(out, 8);
  for (uint32_t v : {0u, stride * height, 2835u, 2835u, static_cast<uint32_t>(palette.size()), 0u}) {
    put32(out, v);
  }
  for (uint32_t c : palette) put32(out, c & 0xFFFFFF);  // B, G, R, 0
  for (uint32_t r = height; r-- > 0;) {
    for (uint32_t x = 0; x < stride; ++x) out.push_back(x < width ? rows[r][x] : 0);
  }
  return out;
}

// A PNG of 8-bit RGBA pixels (`rows` top first, 0xRRGGBBAA each), its image
// data in stored deflate blocks: small, and written without the decoder's help.
std::vector<uint8_t> make_png(const std::vector<std::vector<uint32_t>>& rows) {
  // PNG lengths, sizes and checksums are big-endian, the opposite of put32. Pixels go through here
  // too: 0xRRGGBBAA leaves as R, G, B, A, the order the format wants.
  auto big32 = [](std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back((v >> shift) & 255);
  };
  // CRC-32 worked out bit by bit, low bit first. 0 - (c & 1) is all ones when the bit about to be
  // shifted out is set and 0 otherwise, so the polynomial is applied without a branch.
  auto crc = [](const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFF;
    for (size_t i = 0; i < n; ++i) {
      c ^= p[i];
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320 & (0 - (c & 1)));
    }
    return ~c;
  };
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The length counts the data alone, but the checksum also covers the four type bytes, so start
  // is taken between the two. It is an index because the inserts may move the buffer.
  auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
    big32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    big32(out, crc(out.data() + start, out.size() - start));
  };
  std::vector<uint8_t> header;
  big32(header, static_cast<uint32_t>(rows[0].size()));
  big32(header, static_cast<uint32_t>(rows.size()));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, no interlace
  chunk("IHDR", header);
  std::vector<uint8_t> raw;
  for (const auto& row : rows) {
    raw.push_back(0);  // no filter
    for (uint32_t p : row) big32(raw, p);
  }
  // Adler-32 over the uncompressed bytes, filter bytes included: a sums the bytes from 1, b sums
  // the successive values of a. It closes the zlib stream, with b in the high half.
  uint32_t a = 1, b = 0;
  for (uint8_t v : raw) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  std::vector<uint8_t> z = {0x78, 0x01, 1};  // zlib header; one final stored block
  // A stored block gives its length in 16 bits, then the complement. A picture of 3 by 2 has 2 *
  // (1 + 3 * 4) = 26 raw bytes, so 0x001A and 0xFFE5 are written. One block holds at most 65535
  // bytes, which limits the pictures this can build.
  put16(z, static_cast<uint32_t>(raw.size()));
  put16(z, ~static_cast<uint32_t>(raw.size()) & 0xFFFF);
  z.insert(z.end(), raw.begin(), raw.end());
  big32(z, b << 16 | a);
  chunk("IDAT", z);
  chunk("IEND", {});
  return out;
}

// Little-endian. The last byte is widened before the shift, since 128 or more moved up by 24 would
// not fit a signed int. The caller must keep at + 3 inside the span.
uint32_t read32(std::span<const uint8_t> b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Pixel (x, stored row s) of an 8-bit bitmap file, read by hand: row s = 0 is
// the first row in the file, the bottom of the picture.
uint32_t stored_pixel(std::span<const uint8_t> file, int32_t x, int32_t s) {
  // Bytes 10 and 18 hold the pixel offset and the width. The palette is taken to start at 54,
  // which needs a 40-byte header, and the mask drops each entry's fourth byte.
  const uint32_t offset = read32(file, 10);
  const uint32_t width = read32(file, 18);
  const uint32_t stride = (width + 3) & ~3u;
  const uint8_t index = file[offset + s * stride + x];
  return read32(file, 54 + 4 * index) & 0xFFFFFF;
}

std::unique_ptr<Images> load_everything() {
  auto images = std::make_unique<Images>();
  images->load_image(kLogoResource, 571, 107, 9);
  int32_t presents = 0;
  load_remaining_images(*images, [&] { ++presents; });
  EXPECT_EQ(presents, 9);
  return images;
}

// Loaded at the first call and kept for the rest of the run. It is handed out const because tests
// share it; a test that loads pictures of its own makes a fresh Images.
const Images& everything() {
  static const std::unique_ptr<Images> images = load_everything();
  return *images;
}

TEST(AssetFiles, AreWindowsBitmapsOfTheirSizeDepthAndPalette) {
  const struct {
    const char* file;
    int32_t id;
    uint32_t width, height, bits;
    bool grey;
  } cases[] = {
      {"title", kTitleResource, 640, 480, 8, false},
      {"relief-colour", kReliefColourResource, 320, 240, 8, false},
      {"relief-normals", kReliefNormalsResource, 320, 240, 8, false},
      {"clouds", kCloudsResource, 256, 256, 8, false},
      {"ball-map", kBallMapResource, 256, 256, 24, false},
      {"ball-glyphs", kBallGlyphsResource, 256, 256, 8, true},
      {"ball-pattern", kBallPatternResource, 256, 256, 8, true},
      {"tiles", kTilesResource, 256, 256, 8, false},
      {"font", kFontResource, 256, 256, 8, false},
      {"logo", kLogoResource, 571, 107, 8, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::ifstream in(std::string(VESK_SOURCE_DIR) + "/assets/" + c.file + ".bmp", std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(file.size(), 54u);
    // The program holds the very same bytes.
    const std::span<const uint8_t> built = find_resource(c.id);
    ASSERT_TRUE(std::equal(file.begin(), file.end(), built.begin(), built.end()));

    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(read32(file, 14), 40u);           // info header size
    EXPECT_EQ(read32(file, 18), c.width);
    EXPECT_EQ(read32(file, 22), c.height);      // positive: bottom row first
    EXPECT_EQ(file[28] | file[29] << 8, static_cast<int>(c.bits));
    EXPECT_EQ(read32(file, 30), 0u);            // uncompressed
    const uint32_t entries = c.bits == 8 ? 256 : 0;
    EXPECT_EQ(read32(file, 10), 54 + 4 * entries);
    // Bytes per row, rounded up to a multiple of four: 571 pixels of 8 bits take 572, 256 pixels
    // of 24 bits take 768.
    const uint32_t stride = (c.width * c.bits / 8 + 3) & ~3u;
    EXPECT_EQ(file.size(), 54 + 4 * entries + stride * c.height);
    for (uint32_t i = 0; i < entries; ++i) {
      const uint32_t colour = read32(file, 54 + 4 * i);
      EXPECT_EQ(colour >> 24, 0u) << "entry " << i;
      if (c.grey) {
        EXPECT_EQ(colour & 255, (colour >> 8) & 255) << "entry " << i;
        EXPECT_EQ(colour & 255, (colour >> 16) & 255) << "entry " << i;
      }
    }
  }
}

#if defined(__linux__)
// How many of the pages wholly inside [first, end) this process has in memory.
int32_t pages_present(const uint8_t* first, const uint8_t* end) {
  // Rounding the start up and the end down leaves out pages shared with neighbouring data, which
  // may be in memory for other reasons. With 4096-byte pages, first = 5000 and end = 13000 give
  // from = 2 and to = 3, so page 2 alone is counted.
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t from = (reinterpret_cast<uintptr_t>(first) + page - 1) / page;
  const uintptr_t to = reinterpret_cast<uintptr_t>(end) / page;
  // The page map has one 64-bit entry per virtual page, so page p is at byte p * 8, and the top
  // bit says the page is in memory. Failure to open or read gives -1, which satisfies neither
  // check in the test below.
  const int map = open("/proc/self/pagemap", O_RDONLY);
  if (map < 0) return -1;
  int32_t present = 0;
  for (uintptr_t p = from; p < to; ++p) {
    uint64_t entry = 0;
    if (pread(map, &entry, sizeof entry, static_cast<off_t>(p * sizeof entry)) != sizeof entry) {
      present = -1;
      break;
    }
    if (entry >> 63 != 0) ++present;
  }
  close(map);
  return present;
}

// Once start-up is done with them, the resources' pages leave the process,
// and read again they hold the same bytes as before.
TEST(Resources, PagesGoneOnceReleasedAndTheSameBytesWhenReadAgain) {
  std::vector<std::vector<uint8_t>> before;
  const uint8_t* first = nullptr;
  const uint8_t* end = nullptr;
  // Ids without a resource give an empty span and are skipped. first and end widen to the lowest
  // and highest address seen, so a single range covers the resources in whatever order they lie.
  // Copying the bytes also brings their pages into memory for the first count.
  for (int32_t id = kMusicResource; id <= kIconResource; ++id) {
    const std::span<const uint8_t> bytes = find_resource(id);
    if (bytes.empty()) continue;
    before.emplace_back(bytes.begin(), bytes.end());
    if (first == nullptr || bytes.data() < first) first = bytes.data();
    if (end == nullptr || bytes.data() + bytes.size() > end) end = bytes.data() + bytes.size();
  }
  ASSERT_GT(before.size(), 10u);
  ASSERT_GT(pages_present(first, end), 100);
  release_resource_pages();
  // Counted before anything reads the resources again, since a read would bring pages back.
  EXPECT_EQ(pages_present(first, end), 0);
  size_t k = 0;
  for (int32_t id = kMusicResource; id <= kIconResource; ++id) {
    const std::span<const uint8_t> bytes = find_resource(id);
    if (bytes.empty()) continue;
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), before[k].begin(), before[k].end())) << id;
    ++k;
  }
}
#endif

TEST(LoadImage, FillsEverySlotAndItsSizeFromTheBitmap) {
  const Images& images = everything();
  const struct {
    int32_t slot, width, height;
  } sizes[] = {{0, 640, 480}, {1, 256, 256}, {2, 256, 256}, {3, 256, 256}, {4, 0, 0},
               {5, 320, 240}, {6, 320, 240}, {7, 256, 256}, {8, 256, 256}, {9, 571, 107}};
  for (const auto& s : sizes) {
    EXPECT_EQ(images.width[s.slot], s.width) << "slot " << s.slot;
    EXPECT_EQ(images.height[s.slot], s.height) << "slot " << s.slot;
  }
}

TEST(LoadImage, EachSlotHoldsItsValueRuleAtEveryPosition) {
  const Images& images = everything();
  auto decoded = [](int32_t id) { return decode_bitmap(find_resource(id)); };
  auto check = [](const DecodedImage& d, auto&& expect_at) {
    for (int32_t y = 0; y < d.height; ++y) {
      for (int32_t x = 0; x < d.width; ++x) {
        if (!expect_at(x, y, d.pixels[y * d.width + x])) {
          ADD_FAILURE() << "at (" << x << ", " << y << ")";
          return;
        }
      }
    }
  };
  check(decoded(kTitleResource), [&](int32_t x, int32_t y, uint32_t p) { return images.title(x, y) == p; });
  check(decoded(kBallMapResource), [&](int32_t x, int32_t y, uint32_t p) { return images.ball_map(x, y) == p; });
  check(decoded(kBallGlyphsResource),
        [&](int32_t x, int32_t y, uint32_t p) { return images.ball_glyphs(x, y) == static_cast<int32_t>(p & 255); });
  check(decoded(kBallPatternResource),
        [&](int32_t x, int32_t y, uint32_t p) { return images.ball_pattern(x, y) == static_cast<int32_t>(p & 255); });
  check(decoded(kReliefColourResource),
        [&](int32_t x, int32_t y, uint32_t p) { return images.relief_colour(x, y) == p; });
  check(decoded(kReliefNormalsResource), [&](int32_t x, int32_t y, uint32_t p) {
    // Red steers dx and green dy, with opposite signs: 0x7B is 123, so it gives dx = (128 - 123) *
    // 2 = 10 and dy = 123 * 2 - 256 = -10.
    const Displacement d = images.relief_normal(x, y);
    return d.dx == (128 - static_cast<int32_t>((p >> 16) & 255)) * 2 &&
           d.dy == static_cast<int32_t>((p >> 8) & 255) * 2 - 256;
  });
  check(decoded(kTilesResource), [&](int32_t x, int32_t y, uint32_t p) { return images.tiles(x, y) == p; });
  check(decoded(kCloudsResource), [&](int32_t x, int32_t y, uint32_t p) { return images.clouds(x, y) == p; });
  check(decoded(kLogoResource), [&](int32_t x, int32_t y, uint32_t p) { return images.logo(x, y) == p; });
}

TEST(LoadImage, TheLogoStandsUprightWithItsMiddleRowInPlace) {
  // Read against the file itself: picture row i is stored row 106 - i.
  const Images& images = everything();
  const std::span<const uint8_t> file = find_resource(kLogoResource);
  for (int32_t i = 0; i < 107; ++i) {
    for (int32_t x = 0; x < 571; ++x) {
      ASSERT_EQ(images.logo(x, i), stored_pixel(file, x, 106 - i)) << "(" << x << ", " << i << ")";
    }
  }
  // The letters make the top and bottom differ, so a missing mirror shows.
  bool differs = false;
  // Rows 20 and 86 change places when 107 rows are mirrored (106 - 20 = 86), so they must differ
  // for the check above to tell upright from upside down.
  for (int32_t x = 0; x < 571; ++x) differs |= images.logo(x, 20) != images.logo(x, 86);
  EXPECT_TRUE(differs);
}

TEST(DecodeBitmap, MirrorsRowsSoRowZeroIsTheTop) {
  // Odd and even heights; the odd one's middle row stays where it is.
  for (int32_t height : {1, 3, 4, 107}) {
    SCOPED_TRACE(height);
    std::vector<std::vector<uint8_t>> rows;
    // Row r uses entries r and 255 - r, so each row has its own pair of colours. Width 2 also puts
    // two padding bytes after each stored row, which must not reach the pixels.
    for (int32_t r = 0; r < height; ++r) rows.push_back({static_cast<uint8_t>(r), static_cast<uint8_t>(255 - r)});
    std::vector<uint32_t> palette;
    // Gives 256 different colours, so a pixel from a wrong row cannot match by chance: entry 1 is
    // 0x010203 and entry 254 is 0xFFFEFA.
    for (uint32_t i = 0; i < 256; ++i) palette.push_back(i * 0x010203u & 0xFFFFFF);
    const DecodedImage image = decode_bitmap(make_bitmap(palette, rows));
    ASSERT_EQ(image.width, 2);
    ASSERT_EQ(image.height, height);
    for (int32_t r = 0; r < height; ++r) {
      EXPECT_EQ(image.pixels[r * 2], palette[r]) << "row " << r;
      EXPECT_EQ(image.pixels[r * 2 + 1], palette[255 - r]) << "row " << r;
    }
  }
}

TEST(DecodePng, KeepsAlphaInTheTopByteAndRowZeroAtTheTop) {
  // The builder takes RGBA and the decoder gives ARGB, so 0x11223344 comes back as 0x44112233.
  // 0xAABBCC00 keeps its colour although fully transparent, so colour is not multiplied by alpha.
  const DecodedImage image = decode_png(make_png({{0x11223344, 0xAABBCC00, 0x000000FF},
                                                  {0xFFFFFF80, 0x01020304, 0x7F7F7F7F}}));
  ASSERT_EQ(image.width, 3);
  ASSERT_EQ(image.height, 2);
  const std::vector<uint32_t> expected = {0x44112233, 0x00AABBCC, 0xFF000000,
                                          0x80FFFFFF, 0x04010203, 0x7F7F7F7F};
  EXPECT_EQ(image.pixels, expected);
}

TEST(DecodePng, EachDecoderTakesOnlyItsOwnKindOfFile) {
  const std::vector<uint8_t> png = make_png({{0x11223344}});
  const std::vector<uint8_t> bitmap = make_bitmap({0x123456}, {{0}});
  // A width of 0 is how both decoders report that they could not read a file.
  EXPECT_EQ(decode_bitmap(png).width, 0);
  EXPECT_EQ(decode_png(bitmap).width, 0);
  EXPECT_EQ(decode_bitmap(bitmap).width, 1);
  EXPECT_EQ(decode_png(png).width, 1);
  // Thirty bytes are the signature (8), the header chunk's length, type and data (4 + 4 + 13) and
  // one byte of its checksum, so the file ends before any image data.
  std::vector<uint8_t> cut(png.begin(), png.begin() + 30);
  EXPECT_EQ(decode_png(cut).width, 0);
  EXPECT_EQ(decode_png({}).width, 0);
}

TEST(DecodePng, TheWindowIconIsTheCommittedSquareIconWithClearCorners) {
  std::ifstream in(std::string(VESK_SOURCE_DIR) + "/assets/icons/vesk-128.png", std::ios::binary);
  const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
  const std::span<const uint8_t> embedded = find_resource(kIconResource);
  ASSERT_FALSE(file.empty());
  EXPECT_TRUE(std::equal(file.begin(), file.end(), embedded.begin(), embedded.end()));
  const DecodedImage icon = decode_png(embedded);
  ASSERT_EQ(icon.width, 128);
  ASSERT_EQ(icon.height, 128);
  auto alpha = [&](int32_t x, int32_t y) { return icon.pixels[y * 128 + x] >> 24; };
  for (int32_t corner : {0, 127}) {
    EXPECT_EQ(alpha(corner, 0), 0u);
    EXPECT_EQ(alpha(corner, 127), 0u);
  }
  EXPECT_EQ(alpha(64, 64), 255u);
  EXPECT_EQ(alpha(64, 4), 255u);
}

TEST(LoadImage, DisplacementFollowsRedAndGreen) {
  const struct {
    uint32_t colour;
    int32_t dx, dy;
  } cases[] = {
      {0x808080, 0, 0},      // flat
      {0x7B7BFF, 10, -10},
      {0x00FF00, 256, 254},  // the ends of both ranges
      {0xFF0000, -254, -256},
  };
  std::vector<uint32_t> palette;
  std::vector<uint8_t> row;
  for (const auto& c : cases) {
    row.push_back(static_cast<uint8_t>(palette.size()));
    palette.push_back(c.colour);
  }
  auto images = std::make_unique<Images>();
  // 320 and 240 are limits, not a size the picture must have: this one sets the slot to 4 by 1. At
  // the ends, red 0 gives (128 - 0) * 2 = 256 and green 255 gives 510 - 256 = 254.
  images->load_image(decode_bitmap(make_bitmap(palette, {row})), 320, 240, 6);
  EXPECT_EQ(images->width[6], 4);
  EXPECT_EQ(images->height[6], 1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Displacement d = images->relief_normal(static_cast<int32_t>(i), 0);
    EXPECT_EQ(d.dx, cases[i].dx) << std::hex << cases[i].colour;
    EXPECT_EQ(d.dy, cases[i].dy) << std::hex << cases[i].colour;
  }
}

TEST(LoadImage, GreySlotsKeepTheBlueChannelOnly) {
  // Colours with unequal channels show which one is kept, as a grey picture could not: 0x123456
  // gives 0x56, pure red gives 0 and pure blue 0xFF.
  const std::vector<uint32_t> palette = {0xFFFFFF, 0x123456, 0xFF0000, 0x0000FF};
  auto images = std::make_unique<Images>();
  const DecodedImage image = decode_bitmap(make_bitmap(palette, {{0, 1, 2, 3}}));
  images->load_image(image, 256, 256, 2);
  images->load_image(image, 256, 256, 3);
  const int32_t expected[] = {0xFF, 0x56, 0x00, 0xFF};
  for (int32_t x = 0; x < 4; ++x) {
    EXPECT_EQ(images->ball_glyphs(x, 0), expected[x]);
    EXPECT_EQ(images->ball_pattern(x, 0), expected[x]);
  }
}

TEST(LoadImage, MissingUnreadableOrOversizedPicturesLeaveTheSlotEmpty) {
  const std::vector<uint8_t> garbage = {'B', 'M', 1, 2, 3, 4, 5};
  // 257 rows is one more than the 256 the slot takes. Both palette entries are white, so any pixel
  // copied before the refusal would show as non-zero.
  std::vector<std::vector<uint8_t>> big(257, std::vector<uint8_t>(2, 1));
  const DecodedImage cases[] = {
      decode_bitmap(find_resource(999)),
      decode_bitmap(garbage),
      decode_bitmap(make_bitmap({0xFFFFFF, 0xFFFFFF}, big)),  // taller than the slot
  };
  EXPECT_TRUE(find_resource(999).empty());
  for (const DecodedImage& image : cases) {
    auto images = std::make_unique<Images>();
    images->width[1] = images->height[1] = 77;  // proves the entries are set, to 0
    images->load_image(image, 256, 256, 1);
    EXPECT_EQ(images->width[1], 0);
    EXPECT_EQ(images->height[1], 0);
    for (uint32_t p : images->slot1) ASSERT_EQ(p, 0u);
  }
  auto images = std::make_unique<Images>();
  images->load_image(999, 571, 107, 9);
  images->load_font_sheet(999, 32, 32, 65536);
  EXPECT_EQ(images->width[9], 0);
  for (uint32_t p : images->slot9) ASSERT_EQ(p, 0u);
  for (uint32_t p : images->font) ASSERT_EQ(p, 0u);
}

TEST(LoadFontSheet, CutsCellsRowByRowWithoutTheTopByte) {
  // Every pixel names its cell and its place in it, with junk in the top byte.
  DecodedImage sheet{256, 256, std::vector<uint32_t>(256 * 256)};
  for (int32_t y = 0; y < 256; ++y) {
    for (int32_t x = 0; x < 256; ++x) {
      // Eight cells of 32 pixels fit across the sheet. Pixel (40, 70) is in cell 2 * 8 + 1 = 17 at
      // (8, 6), so it is stored as 0xAB110806 and glyph(17, 8, 6) must give 0x110806.
      const uint32_t cell = (y / 32) * 8 + x / 32;
      sheet.pixels[y * 256 + x] = 0xAB000000u | cell << 16 | (x % 32) << 8 | (y % 32);
    }
  }
  auto images = std::make_unique<Images>();
  images->load_font_sheet(sheet, 32, 32, 65536);
  for (int32_t c = 0; c < 64; ++c) {
    for (int32_t py = 0; py < 32; ++py) {
      for (int32_t px = 0; px < 32; ++px) {
        ASSERT_EQ(images->glyph(c, px, py), static_cast<uint32_t>(c << 16 | px << 8 | py))
            << "cell " << c << " (" << px << ", " << py << ")";
      }
    }
  }
  // The size table belongs to the image slots.
  for (int32_t s = 0; s < 10; ++s) EXPECT_EQ(images->width[s], 0);
}

TEST(FontSheet, HoldsTheCapitalsInCells33To58AndNothingElse) {
  const Images& images = everything();
  const DecodedImage sheet = decode_bitmap(find_resource(kFontResource));
  ASSERT_EQ(sheet.width, 256);
  // Cell c stands for character c + 32, so 33 is 'A' (65) and 58 is 'Z' (90).
  for (int32_t c = 0; c < 64; ++c) {
    int32_t lit = 0;
    for (int32_t py = 0; py < 32; ++py) {
      for (int32_t px = 0; px < 32; ++px) lit += images.glyph(c, px, py) != 0;
    }
    const bool letter = c >= 33 && c <= 58;
    if (letter) {
      EXPECT_GT(lit, 60) << "cell " << c << " (" << static_cast<char>(c + 32) << ")";
    } else {
      EXPECT_EQ(lit, 0) << "cell " << c;
    }
  }
  // A comes from sheet columns 32..63 and rows 128..159.
  for (int32_t py = 0; py < 32; ++py) {
    for (int32_t px = 0; px < 32; ++px) {
      // Cell 33 is row 4, column 1 of the eight-wide sheet (33 = 4 * 8 + 1), hence the offsets 128
      // and 32.
      ASSERT_EQ(images.glyph('A' - 32, px, py), sheet.pixels[(128 + py) * 256 + 32 + px]);
    }
  }
  // It is an A: its two legs stand apart at the foot and meet at the top.
  auto ink_runs = [&](int32_t py) {
    int32_t runs = 0;
    for (int32_t px = 0; px < 32; ++px) {
      const bool ink = (images.glyph(33, px, py) & 0xFFFFFF) != 0;
      const bool before = px > 0 && (images.glyph(33, px - 1, py) & 0xFFFFFF) != 0;
      // A run is counted at its first pixel: ink with none to its left. In column 0 the px > 0
      // test keeps the lookup inside the cell.
      runs += ink && !before;
    }
    return runs;
  };
  EXPECT_EQ(ink_runs(6), 1);
  EXPECT_EQ(ink_runs(26), 2);
}

TEST(TitlePicture, HasNoPixelOfValueZero) {
  // The title scene skips value 0, which would leave holes in its picture.
  const Images& images = everything();
  for (int32_t y = 0; y < 480; ++y) {
    for (int32_t x = 0; x < 640; ++x) ASSERT_NE(images.title(x, y), 0u) << x << ", " << y;
  }
  // Its few colours fit the palette: the picture takes a byte a pixel.
  EXPECT_TRUE(images.title_colours.empty());
}

TEST(BallMap, DiscHasRedZeroAndSphereCoordinatesCoveringTheTextures) {
  const Images& images = everything();
  int32_t disc = 0;
  int32_t low_blue = 255, high_blue = 0, low_green = 255, high_green = 0;
  for (int32_t y = 0; y < 256; ++y) {
    for (int32_t x = 0; x < 256; ++x) {
      const uint32_t m = images.ball_map(x, y);
      // The centre lies between pixels 127 and 128, hence 127.5. Radii from 118 to 128 are left
      // free for the disc's edge; within 118 a zero red is required and beyond 128 plain white.
      const double r = std::hypot(x - 127.5, y - 127.5);
      if (r < 118) {
        ASSERT_EQ(m >> 16, 0u) << "inside (" << x << ", " << y << ")";
      }
      if (r > 128) {
        ASSERT_EQ(m, 0xFFFFFFu) << "outside (" << x << ", " << y << ")";
      }
      if ((m >> 16) != 0) continue;
      ++disc;
      low_blue = std::min<int32_t>(low_blue, m & 255);
      high_blue = std::max<int32_t>(high_blue, m & 255);
      low_green = std::min<int32_t>(low_green, (m >> 8) & 255);
      high_green = std::max<int32_t>(high_green, (m >> 8) & 255);
    }
  }
  EXPECT_GT(disc, 45000);  // a disc of radius about 120
  EXPECT_EQ(low_blue, 0);
  EXPECT_EQ(high_blue, 255);
  EXPECT_EQ(low_green, 0);
  EXPECT_EQ(high_green, 255);
  // Blue grows from left to right and green from top to bottom, as on a
  // sphere seen from the front.
  for (int32_t i = 10; i < 245; ++i) {
    EXPECT_LE(images.ball_map(i, 128) & 255, images.ball_map(i + 1, 128) & 255) << i;
    EXPECT_LE((images.ball_map(128, i) >> 8) & 255, (images.ball_map(128, i + 1) >> 8) & 255) << i;
  }
}

TEST(Textures, RepeatWithoutASeam) {
  // Across the wrap (column 255 to 0, row 255 to 0) neighbours differ no
  // more than neighbours do anywhere else in the texture.
  const Images& images = everything();
  const struct {
    const char* name;
    std::function<uint32_t(int32_t, int32_t)> at;
  } textures[] = {
      {"clouds", [&](int32_t x, int32_t y) { return images.clouds(x, y); }},
      {"tiles", [&](int32_t x, int32_t y) { return images.tiles(x, y); }},
      {"glyphs", [&](int32_t x, int32_t y) { return static_cast<uint32_t>(images.ball_glyphs(x, y)); }},
      {"pattern", [&](int32_t x, int32_t y) { return static_cast<uint32_t>(images.ball_pattern(x, y)); }},
  };
  auto difference = [](uint32_t a, uint32_t b) {
    int32_t d = 0;
    for (int32_t shift : {0, 8, 16}) d += std::abs(static_cast<int32_t>((a >> shift) & 255) - static_cast<int32_t>((b >> shift) & 255));
    return d;
  };
  for (const auto& t : textures) {
    double inside = 0, across = 0;
    for (int32_t i = 0; i < 256; ++i) {
      // j stops at 254 so that j + 1 stays in the texture and the wrap is left to across.
      for (int32_t j = 0; j < 255; ++j) {
        inside += difference(t.at(j, i), t.at(j + 1, i)) + difference(t.at(i, j), t.at(i, j + 1));
      }
      across += difference(t.at(255, i), t.at(0, i)) + difference(t.at(i, 255), t.at(i, 0));
    }
    // Turns the sums into averages per pair: 2 * 256 * 255 = 130560 pairs inside, 512 across. The
    // limit leaves some slack, an inside average of 4 permitting up to 7 across.
    inside /= 2 * 256 * 255;
    across /= 2 * 256;
    EXPECT_LE(across, 1.5 * inside + 1.0) << t.name;
  }
  // The tiles are one 64 x 64 tile laid 4 x 4.
  for (int32_t y = 0; y < 256; ++y) {
    // As 4 * 64 = 256, column 255 is tile column 63 and column 0 is tile column 0, so the wrap is
    // one more meeting of neighbouring tiles.
    for (int32_t x = 0; x < 256; ++x) ASSERT_EQ(images.tiles(x, y), images.tiles(x % 64, y % 64));
  }
}

}  // namespace
}  // namespace vesk
