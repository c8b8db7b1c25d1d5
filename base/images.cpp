/*
 * Decodes the show's pictures and lays them out in the fixed stores that the readers of Images
 * index. A resource id is looked up and decoded into plain rows of pixels, then either stored by
 * the rule of its slot or cut into glyph cells. Decoding reports failure as a picture of size 0 x
 * 0, which the later steps take as nothing to store, so no error has to be passed along. The index
 * order used when storing has to match the reader of the same slot in the header, since some slots
 * are kept by row and others by column.
 */
#include "base/images.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "base/resources.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_FAILURE_STRINGS
#if defined(__EMSCRIPTEN__)
// The page has one thread, and WebAssembly's thread-local storage would want
// its atomics besides the bulk memory copies the page is built with.
#define STBI_NO_THREAD_LOCALS
#endif
#include <stb_image.h>

namespace vesk {

namespace {

// The largest picture a slot's array can hold, checked besides the size the caller expects.
struct Extent {
  int32_t width;
  int32_t height;
};

// The fixed extent of each slot's store; slot 4 does not exist.
constexpr std::array<Extent, 10> kSlotExtent = {{
    {640, 480}, {256, 256}, {256, 256}, {256, 256}, {0, 0},
    {320, 240}, {320, 240}, {256, 256}, {256, 256}, {571, 107},
}};

}  // namespace

namespace {

// The length is compared first, so bytes shorter than the magic, or none at all, are not read past
// their end.
bool starts_with(std::span<const uint8_t> bytes, std::span<const uint8_t> magic) {
  return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

}  // namespace

DecodedImage decode_bitmap(std::span<const uint8_t> bytes) {
  DecodedImage image;
  // The decoder reads PNG too (for the icon); the show's pictures are bitmaps only.
  static constexpr uint8_t kBitmapMagic[] = {'B', 'M'};
  // The decoder takes its length as an int, so anything above 0x7FFFFFFF is refused before the
  // cast below.
  if (!starts_with(bytes, kBitmapMagic) || bytes.size() > 0x7FFFFFFF) return image;
  int width = 0, height = 0, channels = 0;
  // Asking for 3 channels gives red, green, blue bytes whatever the file's own pixel format is.
  stbi_uc* rgb = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width,
                                       &height, &channels, 3);
  if (rgb == nullptr) return image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<size_t>(width) * height);
  // The decoder already puts row 0 at the top, whichever way the file stores
  // its rows.
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    const stbi_uc* p = rgb + 3 * i;
    image.pixels[i] = static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
  }
  // The decoder owns this buffer and its own function has to free it; the pixels have been copied
  // out by now.
  stbi_image_free(rgb);
  return image;
}

// Works like decode_bitmap but asks for 4 channels, so that alpha can go into the top byte. For a
// file without alpha the decoder supplies 255, which is opaque.
DecodedImage decode_png(std::span<const uint8_t> bytes) {
  DecodedImage image;
  static constexpr uint8_t kPngMagic[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (!starts_with(bytes, kPngMagic) || bytes.size() > 0x7FFFFFFF) return image;
  int width = 0, height = 0, channels = 0;
  stbi_uc* rgba = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width,
                                        &height, &channels, 4);
  if (rgba == nullptr) return image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    const stbi_uc* p = rgba + 4 * i;
    image.pixels[i] = static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[0]) << 16 |
                      static_cast<uint32_t>(p[1]) << 8 | p[2];
  }
  stbi_image_free(rgba);
  return image;
}

// Builds the palette in one pass while writing each pixel's place. Emptying title_colours first
// matters, because title() reads the palette form only while that vector is empty. The width must
// be at most 640 and the height at most 480, which load_image checks before calling.
void Images::set_title(const uint32_t* pixels, int32_t width, int32_t height, int32_t stride) {
  // The palette as it is found, through a table of where each colour went
  // (open addressing: twice the palette's size keeps the searches short).
  constexpr uint32_t kSlots = 512;
  constexpr uint32_t kEmpty = 0xFFFFFFFFu;  // no pixel colour has its top byte set
  std::array<uint32_t, kSlots> colour_at;
  std::array<uint8_t, kSlots> place_at{};
  colour_at.fill(kEmpty);
  title_palette.fill(0);
  title_colours.clear();
  slot0.fill(0);
  int32_t colours = 1;  // place 0 is the colour 0
  // Gives the place of a colour, adding it to the palette when it is new, or -1 when it cannot be
  // added.
  const auto place_of = [&](uint32_t colour) -> int32_t {
    if (colour == 0) return 0;
    // The shift keeps the top 9 of 32 bits, a number 0..511 that matches kSlots.
    uint32_t slot = (colour * 2654435761u) >> 23;
    // This ends because at most 255 of the 512 slots are ever taken, so an empty one is always
    // met.
    while (colour_at[slot] != kEmpty) {
      if (colour_at[slot] == colour) return place_at[slot];
      slot = (slot + 1) % kSlots;
    }
    // Places run 0..255 to fit a byte of slot0. The colour equal to kEmpty is refused too, as
    // storing it would make its slot look free.
    if (colours == 256 || colour == kEmpty) return -1;
    colour_at[slot] = colour;
    place_at[slot] = static_cast<uint8_t>(colours);
    title_palette[colours] = colour;
    return colours++;
  };
  for (int32_t y = 0; y < height; ++y) {
    const uint32_t* row = pixels + static_cast<size_t>(y) * stride;
    for (int32_t x = 0; x < width; ++x) {
      const int32_t place = place_of(row[x]);
      if (place < 0) {
        // Too many colours for the palette: the picture as it is.
        title_colours.assign(slot0.size(), 0);
        // The rows are copied again from the first, since the part already done exists only as
        // places in the palette.
        for (int32_t r = 0; r < height; ++r) {
          std::copy_n(pixels + static_cast<size_t>(r) * stride, width,
                      title_colours.begin() + static_cast<std::ptrdiff_t>(r) * 640);
        }
        slot0.fill(0);
        title_palette.fill(0);
        return;
      }
      slot0[static_cast<size_t>(y) * 640 + x] = static_cast<uint8_t>(place);
    }
  }
}

void Images::load_image(int32_t resource_id, int32_t expected_width, int32_t expected_height,
                        int32_t slot) {
  load_image(decode_bitmap(find_resource(resource_id)), expected_width, expected_height, slot);
}

void Images::load_image(const DecodedImage& image, int32_t expected_width,
                        int32_t expected_height, int32_t slot) {
  // Slots outside the table would index past kSlotExtent and the size arrays.
  if (slot < 0 || slot > 9 || slot == 4) return;
  const Extent extent = kSlotExtent[slot];
  // Both limits have to hold. A picture that breaks either counts as 0 x 0, so no pixel of it is
  // stored; a smaller one goes in the top left corner of the slot.
  const bool fits = image.width <= expected_width && image.height <= expected_height &&
                    image.width <= extent.width && image.height <= extent.height;
  const int32_t w = fits ? image.width : 0;
  const int32_t h = fits ? image.height : 0;
  width[slot] = w;
  height[slot] = h;
  // Rows outer, columns inner, the slot's value rule applied to every pixel.
  auto store = [&](auto&& put) {
    for (int32_t y = 0; y < h; ++y) {
      // Rows of the picture are w apart, as w is its full width whenever there is anything to
      // store.
      const uint32_t* row = image.pixels.data() + static_cast<size_t>(y) * w;
      for (int32_t x = 0; x < w; ++x) put(x, y, row[x]);
    }
  };
  switch (slot) {
    case 0: set_title(image.pixels.data(), w, h, w); break;
    case 1: store([&](int32_t x, int32_t y, uint32_t p) { slot1[y * 256 + x] = p; }); break;
    case 2:
      store([&](int32_t x, int32_t y, uint32_t p) { slot2[y * 256 + x] = static_cast<uint8_t>(p & 0xFF); });
      break;
    case 3:
      store([&](int32_t x, int32_t y, uint32_t p) { slot3[y * 256 + x] = static_cast<uint8_t>(p & 0xFF); });
      break;
    // Kept column by column, as relief_colour() reads it: pixel (2, 3) goes to 2 * 240 + 3 = 483.
    case 5: store([&](int32_t x, int32_t y, uint32_t p) { slot5[x * 240 + y] = p & 0xFFFFFF; }); break;
    case 6:
      store([&](int32_t x, int32_t y, uint32_t p) {
        const int32_t red = (p >> 16) & 255;
        const int32_t green = (p >> 8) & 255;
        // Red 128 and green 128 give no displacement; red 0 and green 255 give dx = 256 and dy =
        // 254.
        slot6[x * 240 + y] = displacement_of(red, green);
      });
      break;
    case 7: store([&](int32_t x, int32_t y, uint32_t p) { slot7[x * 256 + y] = p; }); break;
    case 8: store([&](int32_t x, int32_t y, uint32_t p) { slot8[y * 256 + x] = p; }); break;
    case 9: store([&](int32_t x, int32_t y, uint32_t p) { slot9[x * 107 + y] = p; }); break;
  }
}

void Images::load_font_sheet(int32_t resource_id, int32_t cell_width, int32_t cell_height,
                             int32_t buffer_pixels) {
  load_font_sheet(decode_bitmap(find_resource(resource_id)), cell_width, cell_height,
                  buffer_pixels);
}

void Images::load_font_sheet(const DecodedImage& image, int32_t cell_width,
                             int32_t cell_height, int32_t buffer_pixels) {
  // A glyph cell in the font store is 32 x 32, so a larger cell would run into its neighbours; a
  // size of 0 would divide by zero below.
  if (cell_width <= 0 || cell_height <= 0 || cell_width > 32 || cell_height > 32) return;
  // The product is taken in 64 bits so that it cannot overflow before the comparison. The show's
  // own limit of 65536 is just met by a 256 x 256 sheet, which gives 8 x 8 = 64 cells.
  if (static_cast<int64_t>(image.width) * image.height > buffer_pixels) return;
  const int32_t columns = nearest(static_cast<double>(image.width) / cell_width);
  const int32_t rows = nearest(static_cast<double>(image.height) / cell_height);
  int32_t c = 0;
  for (int32_t row = 0; row < rows; ++row) {
    // The font store holds 64 glyphs, so cells after the 64th are left out. The count c runs on
    // from row to row, which makes it the character code less 32.
    for (int32_t column = 0; column < columns && c < 64; ++column, ++c) {
      // A sheet that is not a whole number of cells has its last cells cut
      // short rather than read past its rows.
      for (int32_t y = row * cell_height; y < (row + 1) * cell_height && y < image.height; ++y) {
        for (int32_t x = column * cell_width; x < (column + 1) * cell_width && x < image.width;
             ++x) {
          const uint32_t p = image.pixels[static_cast<size_t>(y) * image.width + x];
          // This is the index glyph() uses, with the glyph number innermost. With 32 x 32 cells,
          // sheet pixel (33, 2) is pixel (1, 2) of cell 1 and goes to (1 * 32 + 2) * 64 + 1 =
          // 2177. Cells smaller than 32 leave the rest of their glyph untouched.
          font[((x % cell_width) * 32 + (y % cell_height)) * 64 + c] = p & 0xFFFFFF;
        }
      }
    }
  }
}

// The load number is not the slot number: from 4 on the slot is one higher, as slot 4 does not
// exist, and load 8 is the font sheet, which has no slot. Any other number does nothing.
void load_remaining_image(Images& images, int32_t i) {
  switch (i) {
    case 0: images.load_image(kTitleResource, 640, 480, 0); break;
    case 1: images.load_image(kBallMapResource, 256, 256, 1); break;
    case 2: images.load_image(kBallGlyphsResource, 256, 256, 2); break;
    case 3: images.load_image(kBallPatternResource, 256, 256, 3); break;
    case 4: images.load_image(kReliefColourResource, 320, 240, 5); break;
    case 5: images.load_image(kReliefNormalsResource, 320, 240, 6); break;
    case 6: images.load_image(kTilesResource, 256, 256, 7); break;
    case 7: images.load_image(kCloudsResource, 256, 256, 8); break;
    case 8: images.load_font_sheet(kFontResource, 32, 32, 65536); break;
    default: break;
  }
}

}  // namespace vesk
