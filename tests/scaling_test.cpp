// The picture scaled to a window: where it lies, which source pixel each
// window pixel shows, and the same bytes from every widener set as from the
// plain pixel-by-pixel reference, over many frames, sizes and formats.
#include "window/scaling.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace vesk {
namespace {

TEST(Scaling, LetterboxKeepsTheAspectAndCentresThePicture) {
  const struct {
    int32_t window_width, window_height;
    bool whole;
    Placement expected;
  } cases[] = {
      {640, 480, false, {0, 0, 640, 480}},
      {1280, 960, false, {0, 0, 1280, 960}},
      {1920, 1080, false, {240, 0, 1440, 1080}},  // 2.25 times, bars left and right
      {1280, 1024, false, {0, 32, 1280, 960}},    // bars above and below
      {3840, 2160, false, {480, 0, 2880, 2160}},  // 4.5 times
      {1000, 333, false, {278, 0, 444, 333}},     // 444 = 333 x 4 / 3 rounded down
      {641, 481, false, {0, 0, 641, 480}},        // 480.75 rounded down; the odd row below
      {643, 480, false, {1, 0, 640, 480}},        // odd leftover: the extra column on the right
      {320, 240, false, {0, 0, 320, 240}},        // smaller than the picture
      {3, 1, false, {1, 0, 1, 1}},
      {0, 480, false, {0, 0, 0, 0}},
      {640, 0, false, {0, 0, 0, 0}},
      // whole multiples only, with the rest as border
      {1920, 1080, true, {320, 60, 1280, 960}},
      {3840, 2160, true, {640, 120, 2560, 1920}},  // 4 times (4.5 would fit)
      {1279, 959, true, {319, 239, 640, 480}},
      {640, 480, true, {0, 0, 640, 480}},
      {639, 480, true, {0, 0, 639, 479}},  // too small for once: it fits as it can
  };
  for (const auto& c : cases) {
    const Placement p = letterbox(c.window_width, c.window_height, 640, 480, c.whole);
    const std::string where =
        std::to_string(c.window_width) + "x" + std::to_string(c.window_height);
    EXPECT_EQ(p.x, c.expected.x) << where;
    EXPECT_EQ(p.y, c.expected.y) << where;
    EXPECT_EQ(p.width, c.expected.width) << where;
    EXPECT_EQ(p.height, c.expected.height) << where;
  }
}

// The window pixel's centre falls on the source pixel it shows.
TEST(Scaling, EachWindowPixelShowsTheSourcePixelUnderItsCentre) {
  const struct {
    int32_t scaled, original;
    std::vector<int32_t> first;  // the source index of window pixels 0, 1, 2, ...
  } cases[] = {
      {640, 640, {0, 1, 2, 3, 4}},
      {1280, 640, {0, 0, 1, 1, 2, 2}},
      {1920, 640, {0, 0, 0, 1, 1, 1, 2}},
      // 2.25 times: (i + 1/2) x 640 / 1440, repeats 2, 2, 3, 2 in every 9 pixels
      {1440, 640, {0, 0, 1, 1, 2, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 6, 7, 7}},
      {1080, 480, {0, 0, 1, 1, 2, 2, 2, 3, 3, 4}},
      // 1.5 times: a centre exactly on a source pixel's edge takes the one
      // after it, so the odd source pixels twice, the even ones once
      {960, 640, {0, 1, 1, 2, 3, 3, 4, 5, 5}},
      // smaller: every other source pixel, the odd ones
      {320, 640, {1, 3, 5, 7}},
      {444, 640, {0, 2, 3, 5, 6, 7, 9}},
  };
  for (const auto& c : cases) {
    for (size_t i = 0; i < c.first.size(); ++i) {
      EXPECT_EQ(scaled_index(static_cast<int32_t>(i), c.scaled, c.original), c.first[i])
          << c.scaled << " from " << c.original << ", pixel " << i;
    }
    // Across the whole width: in order, the last source pixel at the end, and
    // when enlarging every source pixel shown floor or ceil(scale) times.
    std::vector<int32_t> shown(c.original, 0);
    int32_t before = 0;
    for (int32_t i = 0; i < c.scaled; ++i) {
      const int32_t s = scaled_index(i, c.scaled, c.original);
      ASSERT_GE(s, before);
      ASSERT_LT(s, c.original);
      before = s;
      ++shown[s];
    }
    EXPECT_EQ(before, c.original - 1);
    if (c.scaled >= c.original) {
      const int32_t low = c.scaled / c.original;
      const int32_t high = (c.scaled + c.original - 1) / c.original;
      for (int32_t s = 0; s < c.original; ++s) {
        ASSERT_TRUE(shown[s] == low || shown[s] == high) << c.scaled << ": source " << s;
      }
    }
  }
}

// Pixels of every kind: random words (top byte too), and runs of one colour,
// so that a pixel spread to the wrong place shows.
void fill_frame(std::vector<uint32_t>& frame, std::mt19937& random) {
  for (size_t i = 0; i < frame.size();) {
    const uint32_t value = random();
    size_t run = random() % 4 == 0 ? random() % 9 + 1 : 1;
    for (; run > 0 && i < frame.size(); --run) frame[i++] = value;
  }
}

// A window's memory on a 64-byte boundary, as a surface's rows begin, filled
// with a byte nothing draws.
class AlignedScreen {
 public:
  explicit AlignedScreen(size_t size) : bytes_(size + 64, 0xA5), size_(size) {}
  AlignedScreen(const AlignedScreen& other) : AlignedScreen(other.size_) {}
  uint8_t* data() {
    const auto at = reinterpret_cast<uintptr_t>(bytes_.data());
    return bytes_.data() + (64 - at % 64) % 64;
  }
  bool holds(const std::vector<uint8_t>& expected) {
    return expected.size() == size_ && std::memcmp(data(), expected.data(), size_) == 0;
  }

 private:
  std::vector<uint8_t> bytes_;
  size_t size_;
};

// Every case here meets one of the paths: the same width (1x), whole
// multiples 2 and 3 and beyond the vector wideners' reach, fractional scales
// up and down, odd sizes whose rows end off any vector's edge, bars on either
// side. Each set draws several frames into its own surface, as the window
// presents them, and every byte must be the plain reference's.
TEST(Scaling, EveryWidenerSetGivesThePlainBytesOverManyFramesSizesAndFormats) {
  const struct {
    int32_t width, height;                // the picture
    int32_t window_width, window_height;
    bool whole = false;                   // whole multiples only
  } cases[] = {
      // the show's own picture: 1x, 2x, full screen on 1920 x 1080 (2.25x)
      {640, 480, 640, 480},   {640, 480, 1280, 960},  {640, 480, 1920, 1080},
      // the same scales and more on smaller pictures, which keep the test short
      {160, 120, 480, 360},   {160, 120, 360, 270},   {160, 120, 320, 256},
      {160, 120, 240, 180},   {160, 120, 161, 121},   {160, 120, 323, 243},
      {160, 120, 250, 83},    {160, 120, 175, 250},   {160, 120, 80, 60},
      {160, 120, 113, 19},    {160, 120, 5, 3},       {40, 30, 180, 135},
      {40, 30, 320, 240},     {40, 30, 360, 270},     {40, 30, 400, 300},
      {40, 30, 640, 360},     {77, 33, 154, 66},      {77, 33, 231, 99},
      {77, 33, 200, 100},     {640, 480, 1920, 1080, true}, {160, 120, 500, 370, true},
  };
  struct Variant {
    const ConverterSet* converters;
    const WidenerSet* wideners;
    bool streaming = false;
  };
  std::vector<Variant> variants = {{&plain_converters(), &plain_wideners()}};
  if (sse2_converters() && sse2_wideners()) {
    variants.push_back({sse2_converters(), sse2_wideners()});
  }
  if (avx2_converters() && avx2_wideners()) {
    variants.push_back({avx2_converters(), avx2_wideners()});
  }
  // The vector wideners after the plain converters: the widening alone.
  variants.push_back({&plain_converters(), &fastest_wideners()});
  // As the window's surface takes them: streamed into rows that begin
  // anywhere (the pitch below is no multiple of 16).
  variants.push_back({&fastest_converters(), &fastest_wideners(), true});

  std::mt19937 random(17);
  int32_t frames = 0;
  for (const auto& c : cases) {
    std::vector<uint32_t> frame(static_cast<size_t>(c.width) * c.height);
    for (int32_t format = 0; format < kPixelFormatCount; ++format) {
      const int32_t bytes = kPixelFormats[format].bytes_per_pixel();
      // A few spare bytes at each row's end, which nothing may touch: for
      // rgb32 rows that begin every 32 bytes, as a surface's do (streamed,
      // whole multiples of 8 pixels go to them straight from the vectors),
      // for the other formats rows that begin anywhere.
      const int32_t pitch = c.window_width * bytes + (format == 0 ? 32 : 12);
      const size_t size = static_cast<size_t>(pitch) * c.window_height;
      std::vector<uint8_t> expected(size, 0xA5);
      std::vector<ScaledPicture> pictures(variants.size());
      std::vector<AlignedScreen> screens(variants.size(), AlignedScreen(size));
      for (size_t v = 0; v < variants.size(); ++v) {
        pictures[v].prepare(format, c.window_width, c.window_height, c.width, c.height, c.whole,
                            *variants[v].converters, *variants[v].wideners);
        pictures[v].set_streaming(variants[v].streaming);
        pictures[v].clear_borders(screens[v].data(), pitch);
      }
      for (int32_t n = 0; n < 3; ++n) {
        fill_frame(frame, random);
        draw_scaled_plain(frame.data(), c.width, c.height, format, c.window_width,
                          c.window_height, expected.data(), pitch, c.whole);
        for (size_t v = 0; v < variants.size(); ++v, ++frames) {
          pictures[v].draw(frame.data(), screens[v].data(), pitch);
          ASSERT_TRUE(screens[v].holds(expected))
              << c.width << "x" << c.height << " in " << c.window_width << "x"
              << c.window_height << ", " << kPixelFormats[format].name << ", "
              << variants[v].converters->name << " converters, " << variants[v].wideners->name
              << " wideners" << (variants[v].streaming ? ", streamed" : "") << ", frame " << n;
        }
      }
    }
  }
  EXPECT_GE(frames, 24 * 8 * 3 * 2);
}

// A window that already shows the last picture gets only the rows that
// changed, and says which window rows those were; after forget() it gets all.
TEST(Scaling, DrawingChangesRedrawsOnlyTheRowsThatDiffer) {
  constexpr int32_t kWidth = 160, kHeight = 120;
  const int32_t format = pixel_format_named("rgb565");
  const int32_t window_width = 360, window_height = 270;  // 2.25 times
  const int32_t pitch = window_width * 2;
  std::vector<uint8_t> screen(static_cast<size_t>(pitch) * window_height, 0xA5);
  std::vector<uint8_t> expected(screen.size());
  std::vector<uint32_t> frame(static_cast<size_t>(kWidth) * kHeight);
  std::mt19937 random(5);
  fill_frame(frame, random);
  ScaledPicture picture;
  picture.prepare(format, window_width, window_height, kWidth, kHeight);
  picture.clear_borders(screen.data(), pitch);
  RowSpan span = picture.draw_changes(frame.data(), screen.data(), pitch);
  EXPECT_EQ(span.first, 0);
  EXPECT_EQ(span.end, 270);
  // Rows 10 and 57 of the source change: window rows from 10's first (22:
  // (i + 1/2) x 120 / 270 reaches 10 at i = 22) to 57's last (129).
  const struct {
    std::vector<int32_t> rows;
    int32_t first, end;
  } steps[] = {{{10, 57}, 22, 130}, {{}, 0, 0}, {{0}, 0, 2}, {{119}, 268, 270}, {{33}, 74, 76}};
  for (const auto& step : steps) {
    for (int32_t row : step.rows) frame[row * kWidth + random() % kWidth] ^= 0x00808080u;
    span = picture.draw_changes(frame.data(), screen.data(), pitch);
    draw_scaled_plain(frame.data(), kWidth, kHeight, format, window_width, window_height,
                      expected.data(), pitch);
    EXPECT_EQ(screen, expected);
    if (step.rows.empty()) {
      EXPECT_EQ(span.end, span.first);
    } else {
      EXPECT_EQ(span.first, step.first);
      EXPECT_EQ(span.end, step.end);
    }
  }
  // A screen that lost the picture gets it all again after forget().
  std::fill(screen.begin() + pitch * 100, screen.begin() + pitch * 101, 0x11);
  picture.forget();
  span = picture.draw_changes(frame.data(), screen.data(), pitch);
  EXPECT_EQ(screen, expected);
  EXPECT_EQ(span.first, 0);
  EXPECT_EQ(span.end, 270);

  // Something drawn over source rows 40..49 (an on-screen display) goes at
  // the next draw once those rows are forgotten, though the picture is the
  // same; the rows around them are left alone.
  std::fill(screen.begin() + pitch * 92, screen.begin() + pitch * 110, 0x3C);
  picture.forget_rows(40, 50);
  span = picture.draw_changes(frame.data(), screen.data(), pitch);
  EXPECT_EQ(screen, expected);
  EXPECT_EQ(span.first, 90);   // row 40's first window row
  EXPECT_EQ(span.end, 112);    // row 50's first
  span = picture.draw_changes(frame.data(), screen.data(), pitch);
  EXPECT_EQ(span.end, span.first);
}

// Through frames shaped like the show's, the window that draw_changes()
// keeps up to date is at every frame the one a whole draw gives; and what
// stays is left alone by the end of each stretch of them: rows of one colour
// always, other rows once comparing finds them again (at most kCompareRest
// and two frames after it gave up on a stretch where every row moved).
TEST(Scaling, DrawingChangesKeepsThePictureThroughEveryKindOfFrame) {
  constexpr int32_t kWidth = 160, kHeight = 120;
  std::mt19937 random(23);
  std::vector<uint32_t> picture_a(static_cast<size_t>(kWidth) * kHeight);
  std::vector<uint32_t> picture_b(picture_a.size());
  fill_frame(picture_a, random);
  fill_frame(picture_b, random);
  // What source row `y` of frame `n` of a stretch holds: a row of one
  // colour (black unless given), a row of one of the pictures, or a new row.
  enum class Row { black, a, b, fresh, grey, dot };
  const struct {
    const char* name;
    int32_t frames;
    Row (*row)(int32_t y, int32_t n);
    int32_t rows_drawn_at_end;  // window rows the last frame draws, at most (-1: any)
  } stretches[] = {
      // a still picture under a bar that grows now and then (the loading screen)
      {"still", 40,
       [](int32_t y, int32_t n) {
         if (y < 30) return Row::black;
         if (y == 100 && n % 5 == 0) return Row::fresh;
         return Row::a;
       },
       0},
      // every row moves but the black ones (a scene)
      {"moving", 40, [](int32_t y, int32_t) { return y < 20 ? Row::black : Row::fresh; }, -1},
      // a fade-out: rows go black from the top
      {"fade", 20,
       [](int32_t y, int32_t n) { return y < 6 * n ? Row::black : Row::fresh; }, -1},
      {"black gap", 20, [](int32_t, int32_t) { return Row::black; }, 0},
      // a still picture again, its top rows one colour that changes
      {"still again", 45,
       [](int32_t y, int32_t n) { return y < 10 ? (n / 7 % 2 ? Row::grey : Row::black) : Row::b; },
       0},
      // black rows with a dot that moves towards their start (the waves)
      {"dots", 20,
       [](int32_t y, int32_t n) { return y % 3 == 0 && n % 4 != 3 ? Row::dot : Row::black; },
       -1},
      // a row that goes between one colour and many
      {"mixed", 20,
       [](int32_t y, int32_t n) { return y == 60 && n % 2 ? Row::fresh : Row::b; }, -1},
  };
  const struct {
    const char* format;
    int32_t window_width, window_height;
    bool streaming;
  } windows[] = {{"rgb32", 320, 240, true}, {"rgb565", 360, 270, false},
                 {"rgb565", kWidth, kHeight, true}};  // converted at its own size
  for (const auto& w : windows) {
    const int32_t format = pixel_format_named(w.format);
    const int32_t pitch = w.window_width * kPixelFormats[format].bytes_per_pixel();
    AlignedScreen screen(static_cast<size_t>(pitch) * w.window_height);
    std::vector<uint8_t> expected(static_cast<size_t>(pitch) * w.window_height);
    std::vector<uint32_t> frame(picture_a.size());
    ScaledPicture kept, whole;
    kept.prepare(format, w.window_width, w.window_height, kWidth, kHeight);
    kept.set_streaming(w.streaming);
    whole.prepare(format, w.window_width, w.window_height, kWidth, kHeight);
    kept.clear_borders(screen.data(), pitch);
    whole.clear_borders(expected.data(), pitch);
    for (const auto& stretch : stretches) {
      RowSpan span;
      for (int32_t n = 0; n < stretch.frames; ++n) {
        for (int32_t y = 0; y < kHeight; ++y) {
          uint32_t* row = frame.data() + static_cast<size_t>(y) * kWidth;
          const size_t at = static_cast<size_t>(y) * kWidth;
          switch (stretch.row(y, n)) {
            case Row::black: std::fill(row, row + kWidth, 0u); break;
            case Row::grey: std::fill(row, row + kWidth, 0x808080u); break;
            case Row::a: std::copy(&picture_a[at], &picture_a[at] + kWidth, row); break;
            case Row::b: std::copy(&picture_b[at], &picture_b[at] + kWidth, row); break;
            case Row::fresh:
              for (int32_t x = 0; x < kWidth; ++x) row[x] = random() & 0xFFFFFF;
              break;
            case Row::dot:
              std::fill(row, row + kWidth, 0u);
              row[kWidth - 1 - 7 * n] = 0xFFFFFF;
              break;
          }
        }
        span = kept.draw_changes(frame.data(), screen.data(), pitch);
        whole.draw(frame.data(), expected.data(), pitch);
        ASSERT_TRUE(screen.holds(expected)) << w.format << ", " << stretch.name << ", frame " << n;
      }
      if (stretch.rows_drawn_at_end >= 0) {
        EXPECT_LE(span.end - span.first, stretch.rows_drawn_at_end)
            << w.format << ", at the end of " << stretch.name;
      }
    }
  }
}

// The plain reference itself, against values worked out by hand: a 2 x 2
// picture in a 6 x 3 window of 16-bit pixels, 1.5 times.
TEST(Scaling, PlainReferenceSpreadsAndConvertsAsWorkedOut) {
  const uint32_t picture[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  const int32_t rgb565 = pixel_format_named("rgb565");
  uint16_t screen[3][6];
  draw_scaled_plain(picture, 2, 2, rgb565, 6, 3, screen, 12);
  // Placement (1, 0, 3, 3): columns 1..3 and rows 0..2 show sources 0, 1, 1
  // ((i + 1/2) x 2 / 3 rounded down); columns 0, 4 and 5 are black.
  const uint16_t expected[3][6] = {{0, 0xF800, 0x07E0, 0x07E0, 0, 0},
                                   {0, 0x001F, 0xFFFF, 0xFFFF, 0, 0},
                                   {0, 0x001F, 0xFFFF, 0xFFFF, 0, 0}};
  for (int32_t y = 0; y < 3; ++y) {
    for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(screen[y][x], expected[y][x]) << x << "," << y;
  }
}

}  // namespace
}  // namespace vesk
