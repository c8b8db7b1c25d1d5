// The turbulent waves: the wave table, the noise tables drawn after seeding
// from the clock, the wrapping fixed-point noise, the field and its picture.
#include "scenes/waves.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <set>

#include "base/processor.h"
#include "offline_show.h"
#include "scenes/wave_table.h"

namespace vesk {
namespace {

using testing::OfflineShow;

// A scene prepared with the clock standing after `presents` presents at 60
// frames per second, with palette ramp 0 as its run builds it.
struct WavesShow {
  // The presents are counted before prepare because the noise tables are seeded from the clock at
  // that moment. The default of 100 presents gives 100 / 60 s, a seed of 1666, and the literal
  // table, noise and field values in the tests below hold for that seed alone. Changing the
  // default means working them all out again.
  explicit WavesShow(int32_t presents = 100) {
    for (int32_t i = 0; i < presents; ++i) offline.clock.count_present();
    scene->prepare(show());
    build_palette_ramp(show().ramps, 3, 1, 2, 0);
  }
  Show& show() { return *offline.show; }
  OfflineShow offline;
  std::unique_ptr<WavesScene> scene = std::make_unique<WavesScene>();
};

TEST(WaveTable, IsTheRoundedSineButForSevenEntries) {
  // Index to stored value, for the entries that are one off the rounded sine. At 520 the sine
  // gives 255 * -0.04907 = -12.51, which rounds to -13, but the table holds -12.
  const std::map<int32_t, int32_t> exceptions = {{520, -12}, {538, -40}, {555, -66}, {563, -78},
                                                 {642, -182}, {971, -82}, {983, -64}};
  for (int32_t i = 0; i < kWaveTableSize; ++i) {
    const auto it = exceptions.find(i);
    const int32_t rule = nearest(255 * std::sin(2 * std::numbers::pi * i / 1024));
    if (it == exceptions.end()) {
      ASSERT_EQ(kWaveTable[i], rule) << i;
    } else {
      EXPECT_EQ(kWaveTable[i], it->second) << i;
      // A listed entry must still differ from the rule by exactly 1, so an entry that agrees with
      // the rounded sine cannot stay in the list.
      EXPECT_EQ(std::abs(kWaveTable[i] - rule), 1) << i;
    }
  }
}

TEST(Waves, PrepareReadsTheWaveTableAndSetsTheFieldParameters) {
  WavesShow waves;
  for (int32_t i = 0; i < kWaveTableSize; ++i) ASSERT_EQ(waves.scene->wave(i), kWaveTable[i]);
  const WavesScene::FieldParameters& p = waves.scene->parameters();
  EXPECT_EQ(p.x_shift, 4);
  EXPECT_EQ(p.y_shift, 5);
  EXPECT_EQ(p.time_factor, 2);
  EXPECT_EQ(p.octave_count, 3);
  EXPECT_EQ(p.row_factor, 1);
  EXPECT_EQ(p.row_divisor, 4);
  EXPECT_EQ(p.row_offset_factor, 2);
  EXPECT_EQ(p.column_divisor, 4);
}

TEST(Waves, NoiseTablesAreAShuffleAndCornerGradientsRepeatedAtTheEnd) {
  WavesShow waves;
  const WavesScene& scene = *waves.scene;
  std::set<int32_t> values;
  for (int32_t i = 0; i < 256; ++i) values.insert(scene.permutation(i));
  // 256 different integers with 0 the lowest and 255 the highest can only be 0..255, each once.
  EXPECT_EQ(values.size(), 256u);
  EXPECT_EQ(*values.begin(), 0);
  EXPECT_EQ(*values.rbegin(), 255);
  // The tables have 514 entries, so i runs to 257 to reach entry 513. Entries 512 and 513 are
  // compared with 256 and 257, which are themselves copies of 0 and 1.
  for (int32_t i = 0; i < 258; ++i) {
    EXPECT_EQ(scene.permutation(256 + i), scene.permutation(i)) << i;
    EXPECT_EQ(scene.gradient(256 + i).x, scene.gradient(i).x) << i;
  }
  int32_t zero = 0;
  for (int32_t i = 0; i < 514; ++i) {
    for (int32_t c : {scene.gradient(i).x, scene.gradient(i).y, scene.gradient(i).z}) {
      ASSERT_TRUE(c == 0 || c == -1024) << i;
      zero += c == 0;
    }
  }
  // Of the 514 * 3 = 1542 components, more than 514 and fewer than 1028 must be 0, so neither
  // value may crowd out the other.
  EXPECT_GT(zero, 514 * 3 / 3);
  EXPECT_LT(zero, 514 * 3 * 2 / 3);
}

// The tables come from seeding with the clock in milliseconds, whatever the
// generator did before, and then drawing in the order of the tables.
TEST(Waves, NoiseTablesDependOnTheClockAtPrepareOnly) {
  WavesShow first(100);
  WavesShow again(100);
  // Disturbs the generator before preparing a second time. The tables match those of the first
  // scene only if prepare seeds again and takes nothing from the state it finds.
  again.show().random.seed_random(12345);
  again.show().random.next();
  again.scene->prepare(again.show());
  // One present more moves the clock from 1666 to 1683 ms, hence another seed.
  WavesShow later(101);
  bool differs = false;
  for (int32_t i = 0; i < 514; ++i) {
    ASSERT_EQ(again.scene->permutation(i), first.scene->permutation(i));
    ASSERT_EQ(again.scene->gradient(i).z, first.scene->gradient(i).z);
    // One differing entry is enough, since two different shuffles may well agree at some places.
    differs = differs || later.scene->permutation(i) != first.scene->permutation(i);
  }
  EXPECT_TRUE(differs);
  // Seeded with 1666 (the clock at 100 / 60 s): the first entries as drawn.
  const int32_t permutation[] = {249, 52, 0, 211, 5, 109, 37, 23};
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(first.scene->permutation(i), permutation[i]) << i;
  const int32_t gradients[3][3] = {{0, 0, 0}, {0, -1024, -1024}, {-1024, 0, -1024}};
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(first.scene->gradient(i).x, gradients[i][0]) << i;
    EXPECT_EQ(first.scene->gradient(i).y, gradients[i][1]) << i;
    EXPECT_EQ(first.scene->gradient(i).z, gradients[i][2]) << i;
  }
}

// Values worked out independently from the algorithm, tables seeded at 1666,
// including coordinates that wrap when 2^30 is added or an octave doubles them.
TEST(Waves, NoiseAndTurbulenceAtKnownPoints) {
  WavesShow waves;
  const struct {
    int32_t x, y, z;
    int32_t noise, turbulence;
  } cases[] = {
      {12345, -67890, INT32_MAX - 4, 199, 187},
      {INT32_MIN, INT32_MAX, 0, 0, 1},
      {16 * 7, 32 * 9, 2 * 1000, 64, 142},
      {-1, -1, -1, 0, 2},
      {1000000007, -999999937, 123456789, 21, 44},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(waves.scene->noise(c.x, c.y, c.z), c.noise) << c.x;
    EXPECT_EQ(waves.scene->turbulence(c.x, c.y, c.z, 3), c.turbulence) << c.x;
  }
  // With no octaves there is nothing to add up, so the turbulence is 0 wherever it is asked for.
  EXPECT_EQ(waves.scene->turbulence(12345, -67890, 5, 0), 0);
}

TEST(Waves, NoiseStaysInRangeAcrossTheWhole32BitRange) {
  WavesShow waves;
  const WavesScene& scene = *waves.scene;
  uint32_t state = 1;
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return static_cast<int32_t>(state);
  };
  // The values beside 2^30 lie on both sides of a wrap: (2^30 - 1) + 2^30 still fits in 32 bits,
  // 2^30 + 2^30 does not. INT32_MAX - 1023 is 2^31 - 1024, the last multiple of 1024 in the range.
  const int32_t edges[] = {INT32_MIN, INT32_MIN + 1, -(1 << 30) - 1, -(1 << 30), -1, 0, 1,
                           (1 << 30) - 1, 1 << 30, INT32_MAX - 1023, INT32_MAX};
  int32_t lowest = 0;
  int32_t highest = 0;
  // A failed ASSERT leaves only this lambda, so the loops below go on to the remaining points.
  auto check = [&](int32_t x, int32_t y, int32_t z) {
    const int32_t n = scene.noise(x, y, z);
    ASSERT_GE(n, -2048);
    ASSERT_LE(n, 2047);
    ASSERT_GE(scene.turbulence(x, y, z, 3), 0);
    lowest = std::min(lowest, n);
    highest = std::max(highest, n);
  };
  for (int32_t x : edges) {
    for (int32_t y : edges) {
      for (int32_t z : edges) check(x, y, z);
    }
  }
  for (int32_t i = 0; i < 200000; ++i) check(next(), next(), next());
  // The range is used, not just respected.
  EXPECT_LT(lowest, -500);
  EXPECT_GT(highest, 500);
}

// On the lattice points themselves every fraction is 0, and so is the noise.
TEST(Waves, NoiseVanishesOnLatticePoints) {
  WavesShow waves;
  // Lattice points are 1024 apart. Every coordinate here is a multiple of that, INT32_MIN too,
  // being -2^21 * 1024.
  for (int32_t x : {-3 * 1024, 0, 1024, 77 * 1024}) {
    for (int32_t z : {INT32_MIN, -1024, 0, 5 * 1024}) {
      EXPECT_EQ(waves.scene->noise(x, 2048, z), 0) << x << "," << z;
    }
  }
}

TEST(Waves, FieldValuesAtKnownLatticePoints) {
  const struct {
    int32_t t, i, u, value;
  } cases[] = {{1234, 5, 7, 21}, {65000, 120, 160, 20}, {-5, 0, 0, 27}};
  for (const auto& c : cases) {
    WavesShow waves;
    waves.scene->draw(waves.show(), c.t);
    // Lattice point (i, u) is stored at field row 2 * i and column 2 * u. The second case reads
    // row 240, column 320, one beyond the 239 and 319 that the last drawable pixel shows.
    EXPECT_EQ(waves.scene->field(2 * c.i, 2 * c.u), c.value) << c.t;
  }
}

TEST(Waves, FieldNeverExceeds254AndFillsInByAveraging) {
  WavesShow waves;
  int32_t highest = 0;
  for (int32_t t : {0, 1000, 123457, -99999, INT32_MAX, INT32_MIN}) {
    waves.scene->draw(waves.show(), t);
    const WavesScene& scene = *waves.scene;
    for (int32_t row = 0; row < WavesScene::kFieldRows; ++row) {
      for (int32_t column = 0; column < WavesScene::kFieldColumns; ++column) {
        const int32_t v = scene.field(row, column);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 254);
        highest = std::max(highest, v);
      }
    }
    // The shift rounds the mean down: 21 and 24 give 45 >> 1 = 22.
    EXPECT_EQ(scene.field(0, 1), (scene.field(0, 0) + scene.field(0, 2)) >> 1);
    EXPECT_EQ(scene.field(7, 4), (scene.field(6, 4) + scene.field(8, 4)) >> 1);
    // In an odd row and column the two values averaged are themselves averages along their rows,
    // so the rounding happens twice. Corners 0, 1 above and 1, 2 below give 0 and 1, then 0, where
    // one mean of all four would give 1.
    EXPECT_EQ(scene.field(7, 5), (scene.field(6, 5) + scene.field(8, 5)) >> 1);
  }
  // A field of zeros would pass the checks above, so some value must be well above 0.
  EXPECT_GT(highest, 100);
}

// Screen rows 0..9 show field rows 0, 0, 1, 2, 2, 2, 3, 4, 4, 4 (halves to
// even), and columns likewise; no pixel of the drawable area is black.
TEST(Waves, ScreenShowsTheFieldEnlargedWithHalvesToEven) {
  WavesShow waves;
  // Starts from black so that a pixel the draw leaves out is still 0 and fails the last check.
  waves.show().frame.fill_rectangle(1, 1, 638, 478, 0, 0, 0);
  waves.scene->draw(waves.show(), 4321);
  // Screen position n shows field cell n / 2: 3 gives 1.5 and goes to 2, 5 gives 2.5 and goes to 2
  // as well, 7 gives 3.5 and goes to 4.
  const int32_t cells[] = {0, 0, 1, 2, 2, 2, 3, 4, 4, 4};
  const FrameBuffer& frame = waves.show().frame;
  for (int32_t y = 1; y < 10; ++y) {
    for (int32_t x = 1; x < 10; ++x) {
      EXPECT_EQ(frame.at(x, y), waves.show().ramps[0][waves.scene->field(cells[y], cells[x])])
          << x << "," << y;
    }
  }
  EXPECT_EQ(frame.at(638, 478), waves.show().ramps[0][waves.scene->field(239, 319)]);
  for (int32_t y = 1; y <= 478; ++y) {
    for (int32_t x = 1; x <= 638; ++x) ASSERT_NE(frame.at(x, y), 0u) << x << "," << y;
  }
}

TEST(Waves, FastPathDrawsTheSameFramesAsThePlainOne) {
  WavesShow fast;
  WavesShow plain;
  // Times across the show, and near the ends of the 32-bit range where z wraps.
  std::vector<int32_t> times;
  for (int32_t frame = 0; frame < 30; ++frame) times.push_back(frame * 997 + 30000);
  for (int32_t t : {INT32_MIN, INT32_MIN + 17, -1, 0, (1 << 30) - 3, INT32_MAX - 9, INT32_MAX}) {
    times.push_back(t);
  }
  std::vector<WaveKernels> kernels = {plain_wave_kernels()};
  // The AVX2 kernels may run only on a processor that has those instructions; elsewhere the plain
  // kernels alone are compared.
  if (processor_has_avx2()) kernels.push_back(avx2_wave_kernels());
  for (int32_t t : times) {
    plain.scene->draw_plain(plain.show(), t);
    for (const WaveKernels& k : kernels) {
      // Wipes out the picture of the previous kernels, which would otherwise hide pixels that the
      // next ones fail to write.
      fast.show().frame.fill_rectangle(1, 1, 638, 478, 9, 9, 9);
      fast.scene->draw(fast.show(), t, k);
      ASSERT_EQ(fast.show().frame.pixels, plain.show().frame.pixels) << "t = " << t;
    }
  }
}

TEST(Waves, DrawStepTakesTheTimeFromAFreshClockReadingLessEightMilliseconds) {
  WavesShow drawn(100);
  WavesShow expected(100);
  // The clock moves on after prepare, so the tables stay those of 1666 ms and match the other
  // scene's, while the drawing time changes. The show's frame_time is not set here, so the time
  // has to come from the clock itself.
  for (int32_t i = 0; i < 500; ++i) {
    drawn.offline.clock.count_present();
  }
  drawn.scene->draw_frame(drawn.show());
  // 600 / 60 s = 10000 ms; t = 9992.
  expected.scene->draw(expected.show(), 9992);
  EXPECT_EQ(drawn.show().frame.pixels, expected.show().frame.pixels);
}

}  // namespace
}  // namespace vesk
