/*
 * Writes the song as cells in a grid of rows and channels, then cuts the grid into patterns for
 * the module. compose() takes a chord for every bar from the harmony plan and works through the
 * sections in playing order, with separate writers for pads, arpeggio, bass, drums and melody. A
 * later write replaces an earlier one in the same cell, so fills must come after the grooves they
 * interrupt. The pad voicing is carried from one section to the next, which also ties the sections
 * to their order. Bars that do not add up and notes placed outside the song throw.
 */
#include "tools/music/score.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/music/instruments.h"

namespace music {

namespace {

// 125 beats a minute, four rows a beat, sixteen rows a bar: a bar lasts
// 1.92 s and a pattern of four bars 7.68 s.
constexpr int kRowsPerBar = 16;
// The loop point is stored as a pattern number, so the bar it returns to must be a multiple of
// this: bar 8 is pattern 2.
constexpr int kBarsPerPattern = 4;

// The values are column numbers within a row of cells. The three pads must stay adjacent, because
// pads() adds 0..2 to kChPad1, and kChannels must stay last, where it counts the columns.
enum Channel {
  kChKick,
  kChSnare,
  kChHat,
  kChOpenHat,
  kChFx,
  kChBass,
  kChLead,
  kChEcho,
  kChHarmony,
  kChPad1,
  kChPad2,
  kChPad3,
  kChArp,
  kChArpEcho,
  kChBell,
  kChBellEcho,
  kChannels
};

// Where each section starts, in bars.
constexpr int kIntro = 0, kPartA = 8, kPartB = 24, kPartC = 40, kPartD = 56, kEnd = 72;

// Stereo placement (0 left .. 255 right).
constexpr int kLeft = 72, kRight = 184, kCentre = 128;

// The mix: volume-column levels, 0..64.
constexpr int kKickLevel = 58, kSnareLevel = 52, kHatLevel = 34, kOpenHatLevel = 28;
constexpr int kCrashLevel = 34, kRiserLevel = 34, kBassLevel = 42, kLeadLevel = 46;
constexpr int kEchoLevel = 17, kHarmonyLevel = 22, kPadLevel = 22, kArpLevel = 20;
// The arpeggio's echo is scaled by kArpEchoLevel / kArpLevel, so it follows accents and fades. The
// lead and bell echoes use their levels as they stand.
constexpr int kArpEchoLevel = 8, kBellLevel = 36, kBellEchoLevel = 14;

// voice() takes chords of three or four intervals, and arpeggio() needs at least three for its
// highest index to exist.
struct Chord {
  int root = 0;                // pitch class, 0 = C
  std::vector<int> intervals;  // above the root, the root's 0 first
  // Sums wrap at the octave: E major has root 4 and interval 4, so has(8) is true, while A minor
  // gives 9, 0 and 4.
  bool has(int pitch_class) const {
    for (int i : intervals) {
      if ((root + i) % 12 == pitch_class) return true;
    }
    return false;
  }
};

int pitch_class(char letter) {
  switch (letter) {
    case 'C': return 0;
    case 'D': return 2;
    case 'E': return 4;
    case 'F': return 5;
    case 'G': return 7;
    case 'A': return 9;
    case 'B': return 11;
  }
  throw std::runtime_error(std::string("no note ") + letter);
}

// The root is one natural letter and the rest is the quality, so an accidental is rejected as an
// unknown chord.
Chord chord(const std::string& name) {
  Chord c;
  c.root = pitch_class(name[0]);
  const std::string quality = name.substr(1);
  if (quality.empty()) c.intervals = {0, 4, 7};
  else if (quality == "m") c.intervals = {0, 3, 7};
  else if (quality == "maj7") c.intervals = {0, 4, 7, 11};
  else if (quality == "m7") c.intervals = {0, 3, 7, 10};
  else if (quality == "sus4") c.intervals = {0, 5, 7};
  else throw std::runtime_error("no chord " + name);
  return c;
}

// "G#5" -> 80 (MIDI numbering, C4 = 60).
int note_number(const std::string& name) {
  // The accidental is added without wrapping, so Cb4 gives -1 + 60 = 59, the B just below C4.
  int pc = pitch_class(name[0]);
  size_t i = 1;
  if (name[i] == '#') ++pc, ++i;
  else if (name[i] == 'b') --pc, ++i;
  return pc + 12 * (std::atoi(name.c_str() + i) + 1);
}

// Rests stay in the list because melody() looks at the following entry to decide on a key-off.
// Rows count from the start of the song so that harmonise() can find a note's chord from its row.
struct Note {
  int row;     // from the start of the song
  int length;  // rows
  int midi;    // < 0: a rest
};

// One line per bar, "E5:6 D5:2 r:4 ...", each adding up to a bar.
std::vector<Note> phrase(int bar, const std::vector<std::string>& bars) {
  std::vector<Note> notes;
  for (size_t b = 0; b < bars.size(); ++b) {
    int row = (bar + static_cast<int>(b)) * kRowsPerBar;
    // The lengths must land exactly here, as in 6 + 2 + 4 + 4 = 16. Unchecked, a wrong length
    // would shift the rest of the bar off the beat.
    const int end = row + kRowsPerBar;
    std::istringstream tokens(bars[b]);
    std::string token;
    while (tokens >> token) {
      const size_t colon = token.find(':');
      const std::string name = token.substr(0, colon);
      const int length = std::atoi(token.c_str() + colon + 1);
      notes.push_back({row, length, name == "r" ? -1 : note_number(name)});
      row += length;
    }
    if (row != end) throw std::runtime_error("bar does not add up: " + bars[b]);
  }
  return notes;
}

// The whole song as one grid, stored row by row with kChannels cells to a row. All cells start
// empty.
class Song {
 public:
  // cells_ is sized from rows_, which works because rows_ is declared, and so initialised, first.
  explicit Song(int bars) : rows_(bars * kRowsPerBar), cells_(static_cast<size_t>(rows_ * kChannels)) {}

  int rows() const { return rows_; }

  Cell& at(int row, int channel) {
    // Only the row is checked; the channel must be below kChannels, or the index falls in another
    // row.
    if (row < 0 || row >= rows_) throw std::runtime_error("row outside the song");
    return cells_[static_cast<size_t>(row * kChannels + channel)];
  }

  void note(int row, int channel, int midi, uint8_t instrument, int volume, int pan = -1) {
    // These are the limits of the note field: 12 becomes 1, C4 (60) becomes 49 and 107 becomes 96.
    // A 108 would turn into 97, the key-off value.
    if (midi < 12 || midi > 107) throw std::runtime_error("note out of range");
    Cell& c = at(row, channel);
    c.note = static_cast<uint8_t>(midi - 11);
    c.instrument = instrument;
    // The volume must lie in 0..64 to stay within the column's 0x10..0x50; 58 is stored as 0x4A.
    c.volume = static_cast<uint8_t>(0x10 + volume);
    // Effect 8 sets the panning and takes the cell's only effect slot. Without a pan, an effect
    // already in the cell stays.
    if (pan >= 0) {
      c.effect = 0x8;
      c.parameter = static_cast<uint8_t>(pan);
    }
  }

  void hit(int row, int channel, uint8_t instrument, int volume, int midi = kDrumNote) {
    note(row, channel, midi, instrument, volume);
  }

  // Releases the channel's note, unless something else starts there.
  void off(int row, int channel) {
    // A note lasting to the end of the song is released one row past it, where at() would throw.
    if (row >= rows_) return;
    Cell& c = at(row, channel);
    if (c.note == 0) c.note = kKeyOff;
  }

  // Touches only the volume column, so a sounding note changes level without being struck again.
  void volume(int row, int channel, int volume) {
    at(row, channel).volume = static_cast<uint8_t>(0x10 + volume);
  }

  void effect(int row, int channel, uint8_t effect, uint8_t parameter) {
    Cell& c = at(row, channel);
    c.effect = effect;
    c.parameter = parameter;
  }

  void melody(int channel, const std::vector<Note>& notes, uint8_t instrument, int volume,
              int pan, int delay = 0) {
    for (size_t i = 0; i < notes.size(); ++i) {
      const Note& n = notes[i];
      if (n.midi < 0) continue;
      note(n.row + delay, channel, n.midi, instrument, volume, pan);
      // Between adjoining notes no key-off is needed, as the next note takes over the channel.
      // With a delay of 3, a note at row 0 lasting 6 rows starts at row 3 and, before a rest, is
      // released at row 9.
      const bool rest_follows = i + 1 == notes.size() || notes[i + 1].midi < 0;
      if (rest_follows) off(n.row + n.length + delay, channel);
    }
  }

  Module module() const {
    Module m;
    m.name = "Vesk";
    m.channels = kChannels;
    const int rows_per_pattern = kRowsPerBar * kBarsPerPattern;
    // Whole patterns are copied, so the number of bars must be a multiple of kBarsPerPattern. 72
    // bars make 1152 rows and 18 patterns, each played once in order.
    for (int start = 0; start < rows_; start += rows_per_pattern) {
      Pattern p(rows_per_pattern, kChannels);
      for (int r = 0; r < rows_per_pattern; ++r) {
        for (int ch = 0; ch < kChannels; ++ch) {
          p.at(r, ch) = cells_[static_cast<size_t>((start + r) * kChannels + ch)];
        }
      }
      // The size before the push is the index the new pattern is about to get.
      m.orders.push_back(static_cast<uint8_t>(m.patterns.size()));
      m.patterns.push_back(std::move(p));
    }
    m.restart = kPartA / kBarsPerPattern;
    return m;
  }

 private:
  int rows_;
  std::vector<Cell> cells_;
};

int row_of(int bar, int row = 0) { return bar * kRowsPerBar + row; }

// The chord of every bar.
std::vector<Chord> harmony_plan() {
  // The names follow the section bounds: 8 for the intro, then 16 for each of A to D. A missing
  // chord would move those after it to the wrong bar, hence the length check at the end.
  std::vector<std::string> names = {"Am", "Fmaj7", "C", "G", "Am", "Fmaj7", "C", "G"};
  for (int i = 0; i < 4; ++i) names.insert(names.end(), {"Am", "F", "C", "G"});
  for (int i = 0; i < 2; ++i) {
    names.insert(names.end(), {"Dm", "Am", "G", "C", "F", "Dm", "Esus4", "E"});
  }
  for (int i = 0; i < 3; ++i) names.insert(names.end(), {"Fmaj7", "G", "Em7", "Am7"});
  names.insert(names.end(), {"F", "G", "Em", "E"});
  names.insert(names.end(), {"Am", "F", "C", "G", "Am", "F", "C", "G",
                             "F", "G", "Em", "Am", "F", "G", "E", "E"});
  std::vector<Chord> plan;
  for (const std::string& n : names) plan.push_back(chord(n));
  if (plan.size() != kEnd) throw std::runtime_error("harmony plan has the wrong length");
  return plan;
}

// The diatonic third below a melody note in A minor, with G raised to G#
// over chords that hold G#.
int third_below(int midi, const Chord& c) {
  const bool raised = c.has(8);
  const std::array<int, 7> scale = {9, 11, 0, 2, 4, 5, raised ? 8 : 7};
  for (int step = 0; step < 7; ++step) {
    if (scale[step] == midi % 12) {
      // Two steps down a seven-note scale reach the same tone as five steps up, and the index
      // stays positive. E5 is 76, found at step 4; (4 + 5) % 7 = 2 gives C, and the walk down from
      // 75 stops at 72.
      const int target = scale[(step + 5) % 7];
      int below = midi - 1;
      while (below % 12 != target) --below;
      return below;
    }
  }
  // A note outside the scale gets a plain major third, four semitones down.
  return midi - 4;
}

std::vector<Note> harmonise(const std::vector<Note>& melody, const std::vector<Chord>& plan) {
  std::vector<Note> out = melody;
  for (Note& n : out) {
    // Dividing the row by 16 gives the bar, which works only for rows counted from the start of
    // the song. Rests stay negative.
    if (n.midi >= 0) n.midi = third_below(n.midi, plan[static_cast<size_t>(n.row / kRowsPerBar)]);
  }
  return out;
}

// Pad voicing: the chord's three upper tones (the bass has the root of a
// seventh chord), each placed in E3..C5 so that the voices move least.
std::array<int, 3> voice(const Chord& c, const std::array<int, 3>& previous) {
  std::vector<int> tones;
  // A four-note chord drops its root, so Fmaj7 leaves A, C and E, the same tones as Am.
  const size_t first = c.intervals.size() == 4 ? 1 : 0;
  for (size_t i = first; i < first + 3; ++i) tones.push_back((c.root + c.intervals[i]) % 12);
  std::array<int, 3> best{};
  int best_cost = 1 << 30;
  // Tries every octave placement in the range. The notes 52 to 63 hold each pitch class once, so a
  // voicing within an octave exists and best is always set.
  for (int a = 52; a <= 72; ++a) {
    if (a % 12 != tones[0]) continue;
    for (int b = 52; b <= 72; ++b) {
      if (b % 12 != tones[1]) continue;
      for (int d = 52; d <= 72; ++d) {
        if (d % 12 != tones[2]) continue;
        std::array<int, 3> v = {a, b, d};
        std::sort(v.begin(), v.end());
        if (v[2] - v[0] > 12) continue;
        int cost = 0;
        for (int i = 0; i < 3; ++i) cost += std::abs(v[i] - previous[i]);
        // Movement decides first: the sums of two candidates differ by less than 100, so they only
        // break ties, in favour of the lower voicing.
        cost = cost * 100 + v[0] + v[1] + v[2];
        if (cost < best_cost) best_cost = cost, best = v;
      }
    }
  }
  return best;
}

void pads(Song& song, const std::vector<Chord>& plan, int first_bar, int last_bar,
          std::array<int, 3>& current, int level) {
  static constexpr int kPan[] = {kLeft, kCentre, kRight};
  for (int bar = first_bar; bar < last_bar; ++bar) {
    // Both voicings are sorted low to high, so each voice is compared with its own last note and
    // keeps its channel and pan. Fmaj7 after Am at 57, 60, 64 gives the same three notes, and only
    // the volumes are set.
    const std::array<int, 3> next = voice(plan[static_cast<size_t>(bar)], current);
    for (int i = 0; i < 3; ++i) {
      // Held tones are not struck again; a new section strikes them all.
      if (next[i] != current[i] || bar == first_bar) {
        song.note(row_of(bar), kChPad1 + i, next[i], kPad, level, kPan[i]);
      } else {
        song.volume(row_of(bar), kChPad1 + i, level);
      }
    }
    // The array belongs to the caller, so the next section moves on from where this one ended.
    current = next;
  }
}

// The tones an arpeggio climbs through: the chord from its root at A3..G#4,
// then an octave higher.
std::vector<int> arpeggio_tones(const Chord& c) {
  // Counts semitones up from A: A gives 57 and G gives 57 + 10 = 67. The added 12 keeps the
  // remainder from going negative for roots below A.
  int root = 57 + ((c.root - 9 + 12) % 12);
  std::vector<int> tones;
  for (int octave = 0; octave < 2; ++octave) {
    for (int i : c.intervals) tones.push_back(root + i + 12 * octave);
  }
  return tones;
}

void arpeggio(Song& song, const std::vector<Chord>& plan, int first_bar, int last_bar, int step,
              int level, int fade_from = -1) {
  // The highest index is 5, which a triad just covers with its six tones over two octaves.
  static constexpr int kOrder[] = {0, 1, 2, 3, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 4, 3};
  // Runs on across bars: with a step of 1 the figure fills one bar, with a step of 2 it takes two.
  int index = 0;
  for (int bar = first_bar; bar < last_bar; ++bar) {
    const std::vector<int> tones = arpeggio_tones(plan[static_cast<size_t>(bar)]);
    for (int r = 0; r < kRowsPerBar; r += step) {
      // Notes on the beat are 4 louder than the others. A fade replaces this accent.
      int v = level - (r % 4 == 0 ? 0 : 4);
      if (fade_from >= 0) {
        const int progress = (bar - first_bar) * kRowsPerBar + r;
        const int total = (last_bar - first_bar) * kRowsPerBar;
        // A straight line from fade_from towards level. In the intro, going from 4 to 20 over 64
        // rows, row 32 gets 4 + 16 * 32 / 64 = 12. Multiplying first keeps the integer division
        // from losing the slope.
        v = fade_from + (level - fade_from) * progress / total;
      }
      const int midi = tones[static_cast<size_t>(kOrder[index % 16])];
      ++index;
      song.note(row_of(bar, r), kChArp, midi, kPluck, v, kLeft);
      // The echo answers a dotted eighth later from the other side.
      const int echo = row_of(bar, r) + 3;
      // Echoes of a section's last three rows land in rows 0 to 2 of the next one, whose own
      // echoes begin at row 3. At the end of the song they are dropped, since note() would throw.
      if (echo < song.rows()) {
        // A level of 20 echoes at 8 and 16 at 6; the minimum of 1 keeps the faintest notes from
        // echoing at zero.
        song.note(echo, kChArpEcho, midi, kPluck, std::max(1, v * kArpEchoLevel / kArpLevel),
                  kRight);
      }
    }
  }
}

// Bass lines. Roots sit in E1..D#2.
int bass_root(const Chord& c) { return 28 + ((c.root - 4 + 12) % 12); }

void bass_syncopated(Song& song, const std::vector<Chord>& plan, int first_bar, int last_bar,
                     bool octaves) {
  for (int bar = first_bar; bar < last_bar; ++bar) {
    const Chord& c = plan[static_cast<size_t>(bar)];
    const int root = bass_root(c);
    const int fifth = root + 7;
    // The lengths 3 + 3 + 2 + 3 + 3 + 2 fill the bar.
    const struct {
      int row, midi, length;
    } line[] = {{0, root, 3}, {3, root, 3}, {6, octaves ? root + 12 : root, 2},
                {8, root, 3}, {11, root, 3}, {14, fifth, 2}};
    for (const auto& n : line) {
      song.note(row_of(bar, n.row), kChBass, n.midi, kBass, n.row == 0 ? kBassLevel : kBassLevel - 6);
      // Three-row notes are released on their third row, which leaves a gap; two-row notes run
      // straight into the next one.
      if (n.length == 3) song.off(row_of(bar, n.row + 2), kChBass);
    }
  }
}

void bass_eighths(Song& song, const std::vector<Chord>& plan, int first_bar, int last_bar,
                  int level) {
  for (int bar = first_bar; bar < last_bar; ++bar) {
    const int root = bass_root(plan[static_cast<size_t>(bar)]);
    for (int r = 0; r < kRowsPerBar; r += 2) {
      // The last eighth of each half bar jumps up an octave.
      const int midi = (r == 6 || r == 14) ? root + 12 : root;
      song.note(row_of(bar, r), kChBass, midi, kBass, r % 4 == 0 ? level : level - 8);
    }
  }
}

void bass_long(Song& song, const std::vector<Chord>& plan, int first_bar, int last_bar, int every,
               int level) {
  for (int bar = first_bar; bar < last_bar; ++bar) {
    const int root = bass_root(plan[static_cast<size_t>(bar)]);
    // A spacing of 16 gives one note a bar and 8 gives two. No key-off is written; the next bass
    // note takes over.
    for (int r = 0; r < kRowsPerBar; r += every) song.note(row_of(bar, r), kChBass, root, kBass, level);
  }
}

// Drum grooves, one bar at a time.
void hats(Song& song, int bar, int step, int level) {
  for (int r = 0; r < kRowsPerBar; r += step) {
    // The offbeat eighths are the loudest: a level of 34 gives 28, 24, 34, 24 over one beat in
    // sixteenths.
    const int accent = (r % 4 == 2) ? 0 : (r % 2 == 0 ? -6 : -10);
    song.hit(row_of(bar, r), kChHat, kClosedHat, std::max(4, level + accent));
  }
}

void groove_a(Song& song, int bar) {
  // These kicks fall on rows that bass_syncopated() also plays.
  for (int r : {0, 8, 11}) song.hit(row_of(bar, r), kChKick, kKick, r == 0 ? kKickLevel : kKickLevel - 6);
  for (int r : {4, 12}) song.hit(row_of(bar, r), kChSnare, kSnare, kSnareLevel);
  hats(song, bar, 2, kHatLevel);
  if (bar % 2 == 1) song.hit(row_of(bar, 14), kChOpenHat, kOpenHat, kOpenHatLevel);
}

void groove_b(Song& song, int bar, bool busy) {
  for (int r : {0, 4, 8, 12}) song.hit(row_of(bar, r), kChKick, kKick, kKickLevel);
  if (busy) song.hit(row_of(bar, 10), kChKick, kKick, kKickLevel - 14);
  for (int r : {4, 12}) song.hit(row_of(bar, r), kChSnare, kSnare, kSnareLevel);
  // A quiet pickup into the next bar. A fill written later replaces it.
  if (bar % 2 == 1) song.hit(row_of(bar, 15), kChSnare, kSnare, 14);
  hats(song, bar, 1, kHatLevel);
  for (int r : {2, 6, 10, 14}) song.hit(row_of(bar, r), kChOpenHat, kOpenHat, kOpenHatLevel - 4);
}

// A fill over the last half bar: the snare struck at falling pitches, like toms.
void tom_fill(Song& song, int bar) {
  static constexpr int kPitches[] = {67, 67, 64, 64, 60, 60, 55, 55};
  // The level rises from 30 to 44 while the pitch falls. The snare hit at row 12 is overwritten,
  // so the groove must be written first.
  for (int i = 0; i < 8; ++i) {
    song.hit(row_of(bar, 8 + i), kChSnare, kSnare, 30 + 2 * i, kPitches[i]);
  }
}

// Starts at 22 and climbs by 3 a row, so a fill from row 12 runs 22, 25, 28, 31. first_row must be
// at least 1, which ends at 64, the top of the volume column.
void snare_fill(Song& song, int bar, int first_row) {
  for (int r = first_row; r < kRowsPerBar; ++r) {
    song.hit(row_of(bar, r), kChSnare, kSnare, 22 + 3 * (r - first_row));
  }
}

void crash(Song& song, int bar, int level = kCrashLevel) {
  song.hit(row_of(bar), kChFx, kCrash, level, 57);
}

// Noise rising over the two bars before a downbeat; the crash there cuts it.
void riser(Song& song, int bar) {
  song.hit(row_of(bar), kChFx, kRiser, kRiserLevel, 55);
  // Effect 1 slides the pitch up and has to be repeated on each row to keep going. It runs from
  // the row after the strike to the row before the downbeat, 31 rows in all.
  for (int r = 1; r < 2 * kRowsPerBar; ++r) song.effect(row_of(bar) + r, kChFx, 0x1, 0x01);
}

void lead(Song& song, const std::vector<Note>& notes, int level = kLeadLevel) {
  song.melody(kChLead, notes, kLead, level, kCentre);
  // The echo keeps its own level whatever the lead is given, and follows three rows behind on its
  // own channel.
  song.melody(kChEcho, notes, kLead, kEchoLevel, kLeft, 3);
}

void bells(Song& song, const std::vector<Note>& notes) {
  song.melody(kChBell, notes, kBell, kBellLevel, kRight);
  song.melody(kChBellEcho, notes, kBell, kBellEchoLevel, kLeft, 3);
}

// The main theme and its answer, eight bars each.
const std::vector<std::string> kThemeA = {
    "E5:6 D5:2 C5:4 A4:4",  "C5:6 A4:2 F5:4 E5:4", "E5:6 G5:2 E5:4 D5:2 C5:2",
    "D5:10 B4:2 G4:4",      "E5:6 D5:2 C5:4 E5:2 G5:2", "A5:6 G5:2 F5:4 E5:2 C5:2",
    "G5:6 E5:2 C5:4 D5:2 E5:2", "D5:6 C5:2 B4:6 r:2"};
// Shares its first three bars with kThemeA, then climbs higher. Section D plays it over the same
// eight chords as section A, so its harmony comes out the same.
const std::vector<std::string> kThemeA2 = {
    "E5:6 D5:2 C5:4 A4:4",  "C5:6 A4:2 F5:4 E5:4", "E5:6 G5:2 E5:4 D5:2 C5:2",
    "D5:10 E5:2 G5:4",      "A5:6 G5:2 E5:4 G5:2 A5:2", "C6:6 A5:2 F5:4 A5:2 C6:2",
    "B5:4 G5:4 E5:4 G5:2 C6:2", "B5:8 A5:2 G5:2 r:4"};

}  // namespace

Module compose() {
  Song song(kEnd);
  const std::vector<Chord> plan = harmony_plan();
  // A3, C4 and E4 already spell the first chord, Am, so the opening voicing needs no movement.
  std::array<int, 3> pad_voices = {57, 60, 64};

  // Intro, for the loading screen: the pad swells under a slow bell figure;
  // the arpeggio creeps in, then hats, bass and a rising noise lead into the
  // first section.
  pads(song, plan, kIntro, kPartA, pad_voices, 18);
  for (int bar = kIntro; bar < kPartA; ++bar) {
    for (int r = 0; r < kRowsPerBar; r += 4) {
      // Rises from 18 to 25 across the intro, replacing the levels pads() wrote at the start of
      // each bar, so it must run after it. bar * kRowsPerBar measures progress because the intro
      // starts at bar 0.
      const int level = 18 + (kPadLevel + 4 - 18) * (bar * kRowsPerBar + r) / (8 * kRowsPerBar);
      for (int ch = kChPad1; ch <= kChPad3; ++ch) song.volume(row_of(bar, r), ch, level);
    }
  }
  bells(song, phrase(kIntro, {"A5:4 E6:4 C6:8", "A5:4 E6:4 C6:4 A5:4", "G5:4 E6:4 C6:8",
                              "B5:4 D6:4 G6:4 D6:4", "A5:4 E6:4 C6:8", "C6:4 E6:4 A6:8",
                              "G6:4 E6:4 C6:8", "B5:4 D6:4 r:8"}));
  arpeggio(song, plan, kIntro + 4, kPartA, 1, kArpLevel, 4);
  for (int bar = kIntro + 6; bar < kPartA; ++bar) hats(song, bar, 2, kHatLevel - 6);
  bass_long(song, plan, kIntro + 6, kPartA, 16, kBassLevel - 8);
  riser(song, kIntro + 6);
  for (int r : {0, 8}) song.hit(row_of(kIntro + 7, r), kChKick, kKick, kKickLevel - 16);
  snare_fill(song, kIntro + 7, 12);

  // Section A: the theme over a syncopated groove.
  crash(song, kPartA);
  for (int bar = kPartA; bar < kPartB; ++bar) groove_a(song, bar);
  snare_fill(song, kPartA + 7, 14);
  // The roll covers the second half of the bar and replaces the groove's snare at row 12.
  snare_fill(song, kPartB - 1, 8);
  riser(song, kPartB - 2);
  bass_syncopated(song, plan, kPartA, kPartB, false);
  pads(song, plan, kPartA, kPartB, pad_voices, kPadLevel);
  arpeggio(song, plan, kPartA, kPartB, 1, kArpLevel);
  lead(song, phrase(kPartA, kThemeA));
  const std::vector<Note> answer = phrase(kPartA + 8, kThemeA2);
  lead(song, answer);
  // The harmony joins only for the answer and reuses the same notes, so the two voices move in
  // step.
  song.melody(kChHarmony, harmonise(answer, plan), kLead, kHarmonyLevel - 6, kRight);

  // Section B: four on the floor, a darker progression that turns to E.
  crash(song, kPartB);
  crash(song, kPartB + 8, kCrashLevel - 6);
  for (int bar = kPartB; bar < kPartC; ++bar) groove_b(song, bar, false);
  tom_fill(song, kPartB + 7);
  tom_fill(song, kPartC - 1);
  bass_eighths(song, plan, kPartB, kPartC, kBassLevel);
  pads(song, plan, kPartB, kPartC, pad_voices, kPadLevel - 2);
  arpeggio(song, plan, kPartB, kPartC, 2, kArpLevel + 2);
  lead(song, phrase(kPartB, {"F5:4 E5:2 D5:6 A4:4", "C5:6 B4:2 A4:4 E5:4",
                             "D5:4 B4:2 G4:6 B4:2 D5:2", "E5:10 D5:2 C5:2 E5:2",
                             "A5:4 G5:2 F5:6 C5:4", "D5:6 E5:2 F5:4 A5:4",
                             "A5:6 B5:2 A5:4 E5:4", "G#5:12 r:4"}));
  const std::vector<Note> b2 = phrase(kPartB + 8, {"F5:4 E5:2 D5:6 A5:4", "C6:6 B5:2 A5:4 E5:4",
                                                   "D6:4 B5:2 G5:6 B5:2 D6:2",
                                                   "E6:10 D6:2 C6:2 B5:2", "A5:4 G5:2 F5:6 C6:4",
                                                   "D6:6 C6:2 A5:4 F5:4", "E5:6 A5:2 B5:4 E6:4",
                                                   "G#5:4 B5:4 E6:4 r:4"});
  lead(song, b2);
  song.melody(kChHarmony, harmonise(b2, plan), kLead, kHarmonyLevel, kRight);

  // Section C: the drums step back, the pad and the arpeggio come forward,
  // bells answer, and a snare roll builds to the climax.
  crash(song, kPartC, kCrashLevel - 8);
  for (int bar = kPartC; bar < kPartC + 8; ++bar) {
    hats(song, bar, 2, kHatLevel - 6);
    song.hit(row_of(bar), kChKick, kKick, kKickLevel - 20);
  }
  for (int bar = kPartC + 8; bar < kPartD; ++bar) {
    hats(song, bar, 2, kHatLevel - 2);
    for (int r : {0, 4, 8, 12}) {
      // The kick drops out where the snare roll ends, leaving the last quarter before the climax
      // without either.
      if (bar == kPartD - 1 && r == 12) break;
      song.hit(row_of(bar, r), kChKick, kKick, kKickLevel - (bar < kPartC + 12 ? 14 : 6));
    }
  }
  // The roll goes from 4 hits a bar to 8 to 16, then stops after 12 rows of the fourth bar. Its
  // level starts at 20 and reaches 49.
  for (int r = 0; r < kRowsPerBar; r += 4) song.hit(row_of(kPartC + 12, r), kChSnare, kSnare, 20 + r);
  for (int r = 0; r < kRowsPerBar; r += 2) song.hit(row_of(kPartC + 13, r), kChSnare, kSnare, 24 + r);
  for (int r = 0; r < kRowsPerBar; ++r) song.hit(row_of(kPartC + 14, r), kChSnare, kSnare, 26 + r);
  for (int r = 0; r < 12; ++r) song.hit(row_of(kPartC + 15, r), kChSnare, kSnare, 38 + r);
  riser(song, kPartD - 2);
  bass_long(song, plan, kPartC, kPartC + 8, 16, kBassLevel - 10);
  bass_long(song, plan, kPartC + 8, kPartC + 12, 8, kBassLevel - 6);
  bass_eighths(song, plan, kPartC + 12, kPartD, kBassLevel - 2);
  pads(song, plan, kPartC, kPartD, pad_voices, kPadLevel + 6);
  arpeggio(song, plan, kPartC, kPartD, 1, kArpLevel + 6);
  lead(song, phrase(kPartC, {"A5:8 C6:4 E6:4", "D6:8 B5:8", "G5:8 B5:4 D6:4", "C6:12 r:4",
                             "A5:4 C6:4 E6:8", "D6:4 B5:4 G5:8", "B5:4 G5:4 E5:8", "E5:12 r:4"}),
       kLeadLevel - 6);
  // The bells take the four bars that the lead leaves free between its two phrases.
  bells(song, phrase(kPartC + 8, {"E6:4 C6:4 A5:4 C6:4", "D6:4 B5:4 G5:4 B5:4",
                                  "B5:4 G5:4 E5:4 G5:4", "C6:8 E6:8"}));
  lead(song, phrase(kPartC + 12, {"F4:2 A4:2 C5:2 E5:2 F5:2 A5:2 C6:2 E6:2",
                                  "G4:2 B4:2 D5:2 G5:2 B5:2 D6:2 G6:2 r:2",
                                  "E4:2 G4:2 B4:2 D5:2 E5:2 G5:2 B5:2 D6:2",
                                  "G#5:2 B5:2 E6:8 r:4"}));

  // Section D: the theme once more, in thirds, over the fullest groove;
  // it ends on E, which leads back into section A.
  for (int bar = kPartD; bar < kEnd; bar += 4) crash(song, bar, bar == kPartD ? kCrashLevel + 4 : kCrashLevel - 4);
  for (int bar = kPartD; bar < kEnd; ++bar) groove_b(song, bar, true);
  snare_fill(song, kPartD + 7, 12);
  tom_fill(song, kEnd - 1);
  bass_syncopated(song, plan, kPartD, kPartD + 8, true);
  bass_eighths(song, plan, kPartD + 8, kEnd, kBassLevel);
  pads(song, plan, kPartD, kEnd, pad_voices, kPadLevel);
  arpeggio(song, plan, kPartD, kEnd, 1, kArpLevel);
  const std::vector<Note> d = phrase(kPartD, kThemeA2);
  const std::vector<Note> d2 = phrase(kPartD + 8, {"A5:4 C6:4 A5:4 F5:4", "G5:4 B5:4 D6:4 B5:4",
                                                   "E6:8 D6:4 B5:4", "C6:12 A5:4",
                                                   "A5:6 G5:2 F5:4 A5:4", "B5:6 A5:2 G5:4 B5:4",
                                                   "G#5:8 B5:4 E6:4", "D6:4 B5:4 G#5:4 r:4"});
  for (const auto* part : {&d, &d2}) {
    lead(song, *part, kLeadLevel + 2);
    song.melody(kChHarmony, harmonise(*part, plan), kLead, kHarmonyLevel + 2, kRight);
  }

  Module m = song.module();
  // Cells name instruments by numbers counted from 1, so the order of this list must match the
  // numbers used in the notes.
  m.instruments = make_instruments();
  return m;
}

}  // namespace music
