#pragma once
// The pictures of the show, decoded once at start-up into fixed stores (the
// image slots), each in the form its scene reads, and the font sheet cut into
// 32 x 32 glyph cells.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace vesk {

// The resource ids of the pictures.
inline constexpr int32_t kTitleResource = 114;
inline constexpr int32_t kReliefColourResource = 116;
inline constexpr int32_t kReliefNormalsResource = 117;
inline constexpr int32_t kCloudsResource = 118;
inline constexpr int32_t kBallMapResource = 119;
inline constexpr int32_t kBallGlyphsResource = 120;
inline constexpr int32_t kBallPatternResource = 121;
inline constexpr int32_t kTilesResource = 122;
inline constexpr int32_t kFontResource = 123;
inline constexpr int32_t kLogoResource = 124;
// The program's icon, for the window: the logo's letter, square, 128 x 128 PNG.
inline constexpr int32_t kIconResource = 125;

// A decoded bitmap: width x height pixels 0x00RRGGBB, row 0 at the top.
// Width and height 0 when the bytes are missing or not a bitmap.
struct DecodedImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;
};

DecodedImage decode_bitmap(std::span<const uint8_t> bytes);

// A PNG picture that keeps its transparency (the icon): pixels 0xAARRGGBB.
// Width and height 0 when the bytes are missing or not a PNG.
DecodedImage decode_png(std::span<const uint8_t> bytes);

// Slot 6: the relief's displacement at one pixel. Both lie in -256..256:
// 16 bits hold them, dx first.
struct Displacement {
  int16_t dx = 0;  // (128 - red) * 2
  int16_t dy = 0;  // green * 2 - 256
};
static_assert(sizeof(Displacement) == 4);

// The displacement a relief pixel's red and green (0..255) stand for.
inline Displacement displacement_of(int32_t red, int32_t green) {
  return {static_cast<int16_t>((128 - red) * 2), static_cast<int16_t>(green * 2 - 256)};
}

class Images {
 public:
  // Readers address every slot by (x, y), x from the left, y from the top.
  uint32_t title(int32_t x, int32_t y) const {
    return title_colours.empty() ? title_palette[slot0[y * 640 + x]] : title_colours[y * 640 + x];
  }
  uint32_t ball_map(int32_t x, int32_t y) const { return slot1[y * 256 + x]; }
  int32_t ball_glyphs(int32_t x, int32_t y) const { return slot2[y * 256 + x]; }
  int32_t ball_pattern(int32_t x, int32_t y) const { return slot3[y * 256 + x]; }
  uint32_t relief_colour(int32_t x, int32_t y) const { return slot5[x * 240 + y]; }
  Displacement relief_normal(int32_t x, int32_t y) const { return slot6[x * 240 + y]; }
  uint32_t tiles(int32_t x, int32_t y) const { return slot7[x * 256 + y]; }
  uint32_t clouds(int32_t x, int32_t y) const { return slot8[y * 256 + x]; }
  uint32_t logo(int32_t x, int32_t y) const { return slot9[x * 107 + y]; }
  // Pixel (px, py) of glyph cell c (character code - 32).
  uint32_t glyph(int32_t c, int32_t px, int32_t py) const { return font[(px * 32 + py) * 64 + c]; }

  // Decodes a resource into a slot (0..3, 5..9) and sets the slot's size
  // entries from the bitmap itself. The expected size is the most the caller
  // has room for: a missing resource, one that does not decode, or one larger
  // than expected leaves the slot 0 and its size entries 0.
  void load_image(int32_t resource_id, int32_t expected_width, int32_t expected_height,
                  int32_t slot);
  void load_image(const DecodedImage& image, int32_t expected_width, int32_t expected_height,
                  int32_t slot);
  // Cuts a sheet of cell_width x cell_height cells, counted left to right and
  // top to bottom, into the glyph cells. The size table is not touched.
  void load_font_sheet(int32_t resource_id, int32_t cell_width, int32_t cell_height,
                       int32_t buffer_pixels);
  void load_font_sheet(const DecodedImage& image, int32_t cell_width, int32_t cell_height,
                       int32_t buffer_pixels);

  // The title picture (slot 0): `height` rows of `width` pixels, `stride`
  // apart; every pixel of the slot outside them is 0.
  void set_title(const uint32_t* pixels, int32_t width, int32_t height, int32_t stride);

  // The stores, in the index order noted beside each.
  // [y][x] title picture, each pixel its colour's place in title_palette
  // (whose first colour is 0); or, for a picture of more colours than the
  // palette holds, the colours themselves in title_colours.
  std::array<uint8_t, 640 * 480> slot0{};
  std::array<uint32_t, 256> title_palette{};
  std::vector<uint32_t> title_colours;
  std::array<uint32_t, 256 * 256> slot1{};    // [y][x] ball coordinate map
  std::array<uint8_t, 256 * 256> slot2{};     // [y][x] glyph texture, blue channel
  std::array<uint8_t, 256 * 256> slot3{};     // [y][x] organic texture, blue channel
  std::array<uint32_t, 320 * 240> slot5{};    // [x][y] relief colour
  std::array<Displacement, 320 * 240> slot6{};  // [x][y] relief displacement
  std::array<uint32_t, 256 * 256> slot7{};    // [x][y] tiles
  std::array<uint32_t, 256 * 256> slot8{};    // [y][x] clouds
  std::array<uint32_t, 571 * 107> slot9{};    // [x][y] logo
  std::array<int32_t, 10> width{};            // slot size table
  std::array<int32_t, 10> height{};
  std::array<uint32_t, 32 * 32 * 64> font{};  // [px][py][c] glyph cells
};

// The loads after the logo's (slot 9), in the show's order.
inline constexpr int32_t kRemainingImages = 9;
// Load number i (0..8) of those.
void load_remaining_image(Images& images, int32_t i);

// Start-up: the logo first (slot 9), then the rest in the show's order,
// calling after_each once after every load but the logo's.
template <class AfterEach>
void load_remaining_images(Images& images, AfterEach&& after_each) {
  for (int32_t i = 0; i < kRemainingImages; ++i) {
    load_remaining_image(images, i);
    after_each();
  }
}

}  // namespace vesk
