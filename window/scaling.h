#pragma once
// The picture scaled to a window of any size in the screen's own format: the
// largest size that keeps its aspect, centred, nearest-neighbour sampled, the
// rest of the window black. Each source row is converted once by the row
// converters, widened in the screen's format, and copied down to the window
// rows that show it again.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "window/pixel_format.h"

namespace vesk {

// Where the picture lies in the window, in window pixels.
struct Placement {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// The largest width x height picture with the aspect of width : height that
// fits the window (its sizes rounded down), centred (odd leftovers put the
// extra pixel right and below), and at most 255 times the picture. With
// whole_multiples, the largest whole multiple that fits instead, where the
// picture fits at all. Empty when the window is.
Placement letterbox(int32_t window_width, int32_t window_height, int32_t width, int32_t height,
                    bool whole_multiples = false);

// The source column (or row) that window column i of a picture scaled from
// `original` to `scaled` pixels shows: the one under the centre of pixel i,
// floor((i + 1/2) x original / scaled). At whole multiples every source pixel
// is shown exactly that many times.
int32_t scaled_index(int32_t i, int32_t scaled, int32_t original);

// How one source row spreads over a window row, worked out once per window
// size. Window pixel i shows source pixel columns[i]; the wideners use
// whichever description suits them.
struct Spread {
  int32_t count = 0;  // source pixels in a row
  int32_t width = 0;  // window pixels they become
  const uint8_t* repeats = nullptr;  // per source pixel: how many window pixels show it
  const int32_t* columns = nullptr;  // per window pixel: the source pixel it shows
  // Per group of 8 window pixels: the source pixel the first shows, and each
  // one's source pixel less that (0..7 when the picture is enlarged).
  const int32_t* group_first = nullptr;
  const uint8_t* group_lanes = nullptr;
  // The leading groups whose 8 source pixels from the first lie in the row.
  int32_t groups = 0;
};

// Writes a source row, already in the screen's format, widened as spread says
// into the window row at destination.
using RowWidener = void (*)(const uint8_t* source, const Spread& spread, uint8_t* destination);

// Every pixel of 4 bytes twice, into `rows` window rows `pitch` bytes apart,
// with streaming stores (window memory another process reads): for rows that
// begin on a 32-byte boundary, pitch a multiple of 32 and a count of source
// pixels that is a multiple of 8.
using StreamedWidener = void (*)(const uint8_t* source, const Spread& spread,
                                 uint8_t* destination, std::ptrdiff_t pitch, int32_t rows);

// The wideners for pixels of 2, 3 and 4 bytes (index bytes - 2): every repeat
// 2, every repeat 3, any enlargement (nullptr where the set has none), and any
// repeats up to counted_limit; and the streamed one (nullptr where none).
struct WidenerSet {
  const char* name;
  RowWidener twice[3];
  RowWidener thrice[3];
  RowWidener enlarged[3];
  RowWidener counted[3];
  int32_t counted_limit[3];
  StreamedWidener twice4_streamed = nullptr;
};

// Pixel by pixel; every other set gives exactly its bytes.
const WidenerSet& plain_wideners();
// The vector sets, or nullptr where this build or this processor lacks them.
const WidenerSet* sse2_wideners();
const WidenerSet* avx2_wideners();
// The widest set this processor has, picked once.
const WidenerSet& fastest_wideners();

// Window rows first..end - 1; empty when end == first.
struct RowSpan {
  int32_t first = 0;
  int32_t end = 0;
};

// One width x height picture scaled into a window of one of the eight
// formats, prepared once per window size; draw() then allocates nothing.
class ScaledPicture {
 public:
  ScaledPicture() = default;
  // The spread points into the picture's own tables.
  ScaledPicture(const ScaledPicture&) = delete;
  ScaledPicture& operator=(const ScaledPicture&) = delete;
  ScaledPicture(ScaledPicture&&) = default;
  ScaledPicture& operator=(ScaledPicture&&) = default;

  // format: an index in kPixelFormats; whole_multiples as letterbox() takes
  // it. The sets default to the fastest.
  void prepare(int32_t format, int32_t window_width, int32_t window_height, int32_t width,
               int32_t height, bool whole_multiples = false);
  void prepare(int32_t format, int32_t window_width, int32_t window_height, int32_t width,
               int32_t height, bool whole_multiples, const ConverterSet& converters,
               const WidenerSet& wideners);

  // The picture's place in the window.
  const Placement& placement() const { return placement_; }

  // Makes everything outside the picture black. Needed once per surface: the
  // picture never reaches there.
  void clear_borders(void* target, int32_t pitch) const;
  // Window memory that another process reads next (a window's surface, which
  // the screen takes from it): rows go there with streaming stores, past this
  // processor's caches, where it has them. Off by default.
  void set_streaming(bool on) { streaming_ = on; }

  // The picture (width x height pixels 0x00RRGGBB, rows without gaps) into
  // the window whose first row is at target, rows pitch bytes apart.
  void draw(const uint32_t* pixels, void* target, int32_t pitch);
  // The same for a window that already shows the picture drawn by the
  // previous call: every source row that differs from it is drawn again, and
  // the window rows between the first and the last row drawn are returned.
  // Rows of one colour that keep it are never drawn again; other rows that
  // stay the same are found by reading back what the window shows of them,
  // for as long as that finds enough of them to pay for the reading (while
  // nearly every row changes, they are drawn again instead, and comparing
  // tried again now and then). The window is taken to keep what was drawn
  // into it but where forget() or forget_rows() says otherwise. The first
  // call after prepare() or forget() draws every row.
  RowSpan draw_changes(const uint32_t* pixels, void* target, int32_t pitch);
  // The window no longer shows what was drawn (a new surface, an exposure).
  void forget() { all_changed_ = true; }
  // Nor, in source rows first..end - 1, what the picture put there (something
  // was drawn over it): the next draw_changes() draws them again.
  void forget_rows(int32_t first, int32_t end);

  // Passes that draw every row of more than one colour before comparing is
  // tried again, once it found too few of them unchanged.
  static constexpr int32_t kCompareRest = 30;

 private:
  // What a source row's window rows show, as far as draw_changes() knows.
  enum class Shown : uint8_t {
    unknown,  // something else, or nothing yet: drawn again next time
    uniform,  // one colour all along the row, uniform_colour_[row]
    drawn,    // the row as draw_changes() drew it, for comparing with the next
  };

  // Whether the window row (the first that shows the source row) shows what
  // drawing `source` would.
  bool shows(const uint32_t* source, const uint8_t* row);

  // `converted`: row_ holds the source row converted already (by shows()).
  void draw_row(const uint32_t* source, uint8_t* row, int32_t pitch, int32_t repeats,
                bool converted = false);

  int32_t bytes_ = 4;
  int32_t window_width_ = 0;
  int32_t window_height_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  Placement placement_;
  RowConverter convert_ = nullptr;
  RowWidener widen_ = nullptr;
  StreamedWidener widen_streamed_ = nullptr;  // for whole rows doubled, where the set has it
  bool converted_is_source_ = false;  // the 32-bit red-high copy: widen straight from the source
  bool streaming_ = false;
  Spread spread_;
  std::vector<uint8_t> repeats_;       // what spread_ points to
  std::vector<int32_t> columns_;
  std::vector<int32_t> group_first_;
  std::vector<uint8_t> group_lanes_;
  std::vector<uint8_t> row_repeats_;   // per source row: how many window rows show it
  std::vector<uint8_t> row_;           // one converted source row
  std::vector<uint8_t> window_row_;    // one window row, before it is streamed out
  std::vector<Shown> shown_kind_;      // per source row
  std::vector<uint32_t> uniform_colour_;
  bool all_changed_ = true;
  bool comparing_ = true;              // other rows are marked drawn and compared
  int32_t rest_ = 0;                   // passes left before comparing again
};

// The reference for ScaledPicture: the whole window, pixel by pixel, each
// window pixel from scaled_index() and the plain converters, black around.
void draw_scaled_plain(const uint32_t* pixels, int32_t width, int32_t height, int32_t format,
                       int32_t window_width, int32_t window_height, void* target, int32_t pitch,
                       bool whole_multiples = false);

}  // namespace vesk
