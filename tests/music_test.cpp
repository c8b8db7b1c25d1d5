// The music on libopenmpt: the module built into the program, the failures
// of preparing it, and a real sound device (SDL's disk driver) in a short run.
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/resources.h"
#include "capture/offline_music.h"
#include "capture/sound_track.h"
#include "offline_show.h"
#include "song_render.h"
#include "openmpt/module_player.h"
#include "timeline/timeline.h"
#include "window/sound_device.h"

namespace vesk {
namespace {

// Sets an environment variable for the life of the object.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value, 1);
  }
  ~ScopedEnvironment() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Waits for a condition, looking every few milliseconds; false when it has
// not come true within a generous time.
template <typename Condition>
bool wait_for(Condition condition, double seconds = 60.0) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::span<const uint8_t> text_bytes(const char* text) {
  return {reinterpret_cast<const uint8_t*>(text), std::char_traits<char>::length(text)};
}

TEST(Module, LoadsCleanlyLastsOverHundredSecondsStaysBelowFullScaleAndLoopsForever) {
  const std::span<const uint8_t> bytes = find_resource(kMusicResource);
  ASSERT_FALSE(bytes.empty());
  EXPECT_LT(bytes.size(), 200u * 1024u);

  // Anything the engine has to say while loading it is a fault in the file.
  std::vector<std::string> log;
  openmpt_module* module = openmpt_module_create_from_memory2(
      bytes.data(), bytes.size(),
      [](const char* message, void* user) {
        static_cast<std::vector<std::string>*>(user)->push_back(message);
      },
      &log, openmpt_error_func_ignore, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(module, nullptr);
  const double length = openmpt_module_get_duration_seconds(module);
  openmpt_module_destroy(module);
  EXPECT_TRUE(log.empty()) << log.front();
  EXPECT_GE(length, 100.0);

  // The whole song at full volume, then on past its end.
  ModulePlayer player;
  ASSERT_TRUE(player.load(bytes));
  const size_t frames = static_cast<size_t>(length * kMusicRate);
  std::vector<float> song(frames * 2);
  player.render(song.data(), frames, 1.0f);
  float peak = 0;
  for (float v : song) peak = std::max(peak, std::fabs(v));
  EXPECT_LT(peak, 1.0f) << "clips at full volume";
  EXPECT_GT(peak, 0.25f) << "hardly audible";

  std::vector<float> after(10 * kMusicRate * 2);
  player.render(after.data(), after.size() / 2, 1.0f);
  float later = 0;
  for (size_t i = after.size() / 2; i < after.size(); ++i) later = std::max(later, std::fabs(after[i]));
  EXPECT_GT(later, 0.1f) << "silent after the loop point";

  // Starting again begins the song afresh; the notes cut off by the jump
  // die away within a few milliseconds.
  player.restart();
  std::vector<float> again(kMusicRate * 2);
  player.render(again.data(), again.size() / 2, 1.0f);
  const auto settled = static_cast<std::ptrdiff_t>(kMusicRate / 10 * 2);
  EXPECT_TRUE(std::equal(again.begin() + settled, again.end(), song.begin() + settled));
  for (size_t i = 0; i < static_cast<size_t>(settled); ++i) {
    ASSERT_NEAR(again[i], song[i], 1e-3) << i;
  }
}

TEST(Module, SeekingLandsWhereThePlayingWouldBeAlsoPastTheLoop) {
  // Where a player that started at 0 would be: the same notes at the same
  // moments, the notes still ringing from before the point included; only
  // the engine's rounding differs, by where its blocks begin.
  const std::span<const uint8_t> bytes = find_resource(kMusicResource);
  ModulePlayer player;
  ASSERT_TRUE(player.load(bytes));
  const size_t total = static_cast<size_t>(200 * kMusicRate);
  std::vector<float> played(total * 2);
  player.render(played.data(), total, 1.0f);

  for (const double at : {40.0, 40.05, 100.013, 150.0, 180.3}) {
    SCOPED_TRACE(at);
    player.seek(at);
    std::vector<float> heard(kMusicRate * 2);
    player.render(heard.data(), kMusicRate, 1.0f);
    const size_t from = static_cast<size_t>(std::llround(at * kMusicRate)) * 2;
    double both = 0, a = 0, b = 0;
    for (size_t i = 0; i < heard.size(); ++i) {
      both += static_cast<double>(heard[i]) * played[from + i];
      a += static_cast<double>(heard[i]) * heard[i];
      b += static_cast<double>(played[from + i]) * played[from + i];
    }
    const double correlation = both / std::sqrt(a * b);
    EXPECT_GT(correlation, 0.99999);
  }
}

TEST(Module, BytesThatAreNotAModuleDoNotLoad) {
  const std::span<const uint8_t> real = find_resource(kMusicResource);
  const std::vector<uint8_t> truncated(real.begin(), real.begin() + 60);
  const std::span<const uint8_t> cases[] = {{}, text_bytes("This is not a tracker module."),
                                            {truncated.data(), truncated.size()}};
  for (const auto& bytes : cases) {
    ModulePlayer player;
    EXPECT_FALSE(player.load(bytes)) << bytes.size();
    EXPECT_FALSE(player.loaded());
    std::vector<float> out(64, 1.0f);
    player.render(out.data(), 32, 1.0f);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; }));
  }
}

// A show on offline parts with the given music, started up as the program does.
int32_t start_with(Music& music, testing::RecordingDialogs& dialogs, testing::TestDisplay& display,
                   CaptureClock& clock) {
  auto show = std::make_unique<Show>(Platform{display, clock, music, dialogs});
  auto scenes = std::make_unique<Scenes>();
  // The start-up ends in the pass that draws the loading screen's first frame.
  ShowEngine engine(*show, *scenes);
  while (engine.passes() <= 10 && engine.step()) show->present();
  return engine.ended() ? engine.status() : kExitSuccess;
}

TEST(Music, EachFailureToPrepareShowsItsMessageAndEndsWith255) {
  const std::string caption = "Music Player from Resource|";
  const std::span<const uint8_t> real = find_resource(kMusicResource);
  const std::span<const uint8_t> garbage = text_bytes("This is not a tracker module.");
  const struct {
    const char* name;
    std::span<const uint8_t> module;
    uint32_t oldest;
    const char* driver;
    const char* message;
  } cases[] = {
      {"engine too old", real, libopenmpt_version() + 1, "dummy",
       "Error: BASS version 2.2 or above required"},
      {"no such sound driver", real, kOldestLibopenmpt, "no-such-driver", "Error: BASS_Init failed"},
      {"not a module", garbage, kOldestLibopenmpt, "dummy", "Can't load resource music "},
      {"no module at all", {}, kOldestLibopenmpt, "dummy", "Can't load resource music "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnvironment driver("SDL_AUDIODRIVER", c.driver);
    CaptureClock clock(60);
    testing::TestDisplay display(clock, {}, -1);
    testing::RecordingDialogs dialogs;
    DeviceMusic music(c.module, c.oldest);
    EXPECT_EQ(start_with(music, dialogs, display, clock), kExitFailure);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0], caption + c.message);
    EXPECT_EQ(display.closes, 0);  // the display stays open
  }
  // A capture has no device to fail, but the engine and the module can.
  const struct {
    std::span<const uint8_t> module;
    uint32_t oldest;
    const char* message;
  } offline_cases[] = {{real, libopenmpt_version() + 1, "Error: BASS version 2.2 or above required"},
                       {garbage, kOldestLibopenmpt, "Can't load resource music "}};
  for (const auto& c : offline_cases) {
    CaptureClock clock(60);
    testing::TestDisplay display(clock, {}, -1);
    testing::RecordingDialogs dialogs;
    OfflineMusic music(clock, c.module, c.oldest);
    EXPECT_EQ(start_with(music, dialogs, display, clock), kExitFailure);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0], caption + c.message);
  }
}

// Four times real time, so that the loading screen takes a quarter as long.
class FastClock final : public Clock {
 public:
  double seconds() override {
    return 4 * std::chrono::duration<double>(std::chrono::steady_clock::now() - origin_).count();
  }

 private:
  std::chrono::steady_clock::time_point origin_ = std::chrono::steady_clock::now();
};

// Presents at a few hundred frames a second and sends Escape when told to.
class PacedDisplay final : public Display {
 public:
  int32_t open(const char*, int32_t, int32_t) override { return 1; }
  int32_t present(const uint32_t*) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
    if (++presents == escape_at) key_ring_.put(kKeyEscape);
    return 1;
  }
  void close() override {}
  int64_t presents = 0;
  int64_t escape_at = -1;
};

// The real music, noting how much the device had written when it started.
class WatchedMusic final : public Music {
 public:
  WatchedMusic(Music& music, PacedDisplay& display, std::filesystem::path file)
      : music_(music), display_(display), file_(std::move(file)) {}
  MusicFailure prepare() override { return music_.prepare(); }
  void start_from(double seconds) override {
    written_at_start = static_cast<int64_t>(std::filesystem::file_size(file_));
    display_.escape_at = display_.presents + 60;
    music_.start_from(seconds);
  }
  void stop() override { music_.stop(); }
  void set_volume(int32_t volume) override { music_.set_volume(volume); }
  void stop_and_free() override { music_.stop_and_free(); }
  int64_t written_at_start = -1;

 private:
  Music& music_;
  PacedDisplay& display_;
  std::filesystem::path file_;
};

TEST(Music, ASoundDeviceIsSilentUntilTheLoadingBarIsFullAndPlaysFromThen) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("vesk-disk-audio-" + std::to_string(getpid()) + ".raw");
  ScopedEnvironment driver("SDL_AUDIODRIVER", "disk");
  ScopedEnvironment target("SDL_DISKAUDIOFILE", file.c_str());
  {
    FastClock clock;
    PacedDisplay display;
    DeviceMusic device(find_resource(kMusicResource));
    WatchedMusic music(device, display, file);
    testing::RecordingDialogs dialogs;
    auto show = std::make_unique<Show>(Platform{display, clock, music, dialogs});
    auto scenes = std::make_unique<Scenes>();
    EXPECT_EQ(run_show(*show, *scenes), kExitSuccess);
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.messages[0];
    ASSERT_GT(music.written_at_start, 0);

    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::filesystem::remove(file);
    std::vector<float> sound(bytes.size() / sizeof(float));
    std::memcpy(sound.data(), bytes.data(), sound.size() * sizeof(float));

    // The bar fills after 4.8 s of show time at the earliest: 1.2 s here.
    const size_t start = static_cast<size_t>(music.written_at_start) / sizeof(float);
    EXPECT_GT(start, static_cast<size_t>(kMusicRate) * 2);
    EXPECT_TRUE(std::all_of(sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(start),
                            [](float v) { return v == 0.0f; }))
        << "sound before the bar was full";
    // From then on, music within a few device buffers.
    ASSERT_GT(sound.size(), start + kMusicRate / 4 * 2);
    const auto first = std::find_if(sound.begin() + static_cast<std::ptrdiff_t>(start), sound.end(),
                                    [](float v) { return v != 0.0f; });
    ASSERT_NE(first, sound.end()) << "no sound after the bar was full";
    EXPECT_LT(first - sound.begin() - static_cast<std::ptrdiff_t>(start), kMusicRate / 4 * 2);
    float peak = 0;
    for (auto it = first; it != sound.end(); ++it) peak = std::max(peak, std::fabs(*it));
    EXPECT_GT(peak, 0.02f);
  }
}

// While held, the tape goes only so far ahead of where the music plays; a
// start further on takes it there, and once released it goes to its end.
TEST(Music, AHeldTapeGoesOnlySoFarAheadOfTheMusicUntilReleased) {
  ScopedEnvironment driver("SDL_AUDIODRIVER", "dummy");
  DeviceMusic device(find_resource(kMusicResource));
  device.hold_tape(3.0);
  ASSERT_EQ(device.prepare(), MusicFailure::none);
  const auto seconds = [](double s) { return static_cast<int64_t>(s * kMusicRate); };
  ASSERT_TRUE(wait_for([&] { return device.tape_held(); }));
  EXPECT_GE(device.tape().ready(), seconds(3.0));
  EXPECT_LT(device.tape().ready(), seconds(3.0) + DeviceMusic::kFillFrames);
  EXPECT_FALSE(device.tape_complete());

  device.start_from(60.0);
  device.stop();  // the music stays at 60 s
  ASSERT_TRUE(wait_for([&] { return device.tape_held() && device.tape().ready() >= seconds(63.0); }));
  EXPECT_LT(device.tape().ready(), seconds(63.0) + DeviceMusic::kFillFrames);
  EXPECT_FALSE(device.tape_complete());

  device.release_tape();
  ASSERT_TRUE(wait_for([&] { return device.tape_complete(); }));
  EXPECT_FALSE(device.tape_held());
}

TEST(Music, APausedSoundDeviceHoldsItsPlaceAndGoesOnFromThere) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("vesk-disk-pause-" + std::to_string(getpid()) + ".raw");
  ScopedEnvironment driver("SDL_AUDIODRIVER", "disk");
  ScopedEnvironment target("SDL_DISKAUDIOFILE", file.c_str());
  {
    DeviceMusic device(find_resource(kMusicResource));
    device.set_paused(true);  // before the start: nothing to hold, nothing starts
    device.set_paused(false);
    ASSERT_EQ(device.prepare(), MusicFailure::none);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(wait_for([&] { return device.tape_complete(); }));
    device.start_from(20.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    device.set_paused(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    device.set_paused(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    device.stop_and_free();
  }
  std::ifstream in(file, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  std::filesystem::remove(file);

  // The device writes buffers of 1024 frames; each is music or silence.
  constexpr size_t kBuffer = 1024 * 2;
  std::vector<std::vector<float>> buffers(bytes.size() / sizeof(float) / kBuffer,
                                          std::vector<float>(kBuffer));
  for (size_t i = 0; i < buffers.size(); ++i) {
    std::memcpy(buffers[i].data(), bytes.data() + i * kBuffer * sizeof(float),
                kBuffer * sizeof(float));
  }
  auto silent = [&](size_t i) {
    return std::all_of(buffers[i].begin(), buffers[i].end(), [](float v) { return v == 0.0f; });
  };
  size_t first = 0;
  while (first < buffers.size() && silent(first)) ++first;
  size_t paused = first;
  while (paused < buffers.size() && !silent(paused)) ++paused;
  size_t resumed = paused;
  while (resumed < buffers.size() && silent(resumed)) ++resumed;
  ASSERT_GT(first, 0u) << "music before the start";
  ASSERT_LT(resumed, buffers.size()) << "no music after the pause";
  // About 0.4 s of each, give or take a few buffers.
  EXPECT_GT(paused - first, 8u);
  EXPECT_GT(resumed - paused, 8u);

  // After the pause the music goes on from exactly where it stopped.
  std::vector<testing::SongWindow> song = {
      {20 * kMusicRate, static_cast<int64_t>(paused - first + 8) * 1024, {}}};
  testing::play_through(find_resource(kMusicResource), song);
  const std::vector<float> played = testing::at_volume(song[0].samples, 100);
  auto expected = [&](size_t k) {
    return std::vector<float>(played.begin() + static_cast<std::ptrdiff_t>(k * kBuffer),
                              played.begin() + static_cast<std::ptrdiff_t>((k + 1) * kBuffer));
  };
  size_t k = 0;
  for (size_t i = first; i < paused; ++i, ++k) {
    ASSERT_EQ(buffers[i], expected(k)) << "buffer " << i - first << " before the pause";
  }
  for (size_t i = resumed; i < std::min(buffers.size(), resumed + 8); ++i, ++k) {
    ASSERT_EQ(buffers[i], expected(k)) << "buffer " << i - resumed << " after the pause";
  }
}

TEST(Music, ASoundDevicePlaysFromAnyPointAtOnceAsThePlayingStraightThroughDoes) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("vesk-disk-seek-" + std::to_string(getpid()) + ".raw");
  ScopedEnvironment driver("SDL_AUDIODRIVER", "disk");
  ScopedEnvironment target("SDL_DISKAUDIOFILE", file.c_str());
  // A buffer every 2 ms: the cases take a fraction of their real time.
  ScopedEnvironment pace("SDL_DISKAUDIODELAY", "2");
  constexpr int64_t kBuffer = 1024;  // frames in each of the device's buffers
  constexpr int64_t kHeard = 24;     // buffers compared after each start
  const std::span<const uint8_t> module = find_resource(kMusicResource);
  ModulePlayer song_length;
  ASSERT_TRUE(song_length.load(module));
  // Where the song first jumps back, and how long its loop is.
  const int64_t first = std::llround(song_length.duration() * kMusicRate);
  const int64_t loop = first - std::llround(song_length.loop_start() * kMusicRate);
  // Each start comes while the one before is still playing, or after it was
  // paused or stopped.
  enum class Before { playing, paused, stopped };
  const struct {
    const char* name;
    double seconds;
    int32_t volume;
    Before before;
  } cases[] = {
      {"the start", 0.0, 100, Before::playing},
      {"mid-pattern", 40.05, 100, Before::playing},
      {"just after the loop point", static_cast<double>(first + 300) / kMusicRate, 100,
       Before::playing},
      {"past one loop", static_cast<double>(first + loop + 4321) / kMusicRate, 57, Before::playing},
      {"back to the start, while paused", 0.0, 100, Before::paused},
      {"far past two loops, quietly", 700.123, 9, Before::playing},
      {"mid-pattern again, after a stop", 40.05, 80, Before::stopped},
  };
  std::vector<testing::SongWindow> song;
  for (const auto& c : cases) {
    song.push_back({std::llround(c.seconds * kMusicRate), kHeard * kBuffer, {}});
  }
  // Past the loop, the song repeats: the straight playing need not go that far.
  for (testing::SongWindow& w : song) {
    if (w.from >= first + loop) w.from = first + (w.from - first) % loop;
  }
  testing::play_through(module, song);

  std::vector<int64_t> written_at_start;
  {
    DeviceMusic device(module);
    ASSERT_EQ(device.prepare(), MusicFailure::none);
    ASSERT_TRUE(wait_for([&] { return device.tape_complete(); }));
    auto written = [&] {
      std::error_code error;
      const auto size = std::filesystem::file_size(file, error);
      return error ? int64_t{0} : static_cast<int64_t>(size);
    };
    for (const auto& c : cases) {
      device.set_volume(c.volume);
      if (c.before == Before::paused) device.set_paused(true);
      written_at_start.push_back(written());
      if (c.before == Before::stopped) {
        device.stop();
        const int64_t at = written();
        ASSERT_TRUE(wait_for([&] { return written() > at + 4 * kBuffer * 8; }));
      }
      device.start_from(c.seconds);
      if (c.before == Before::paused) {
        const int64_t at = written();
        ASSERT_TRUE(wait_for([&] { return written() > at + 4 * kBuffer * 8; }));
        device.set_paused(false);
      }
      const int64_t at = written();
      ASSERT_TRUE(wait_for([&] { return written() > at + (kHeard + 4) * kBuffer * 8; }));
    }
    device.stop_and_free();
  }
  std::ifstream in(file, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  std::filesystem::remove(file);
  std::vector<float> sound(bytes.size() / sizeof(float));
  std::memcpy(sound.data(), bytes.data(), sound.size() * sizeof(float));

  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const std::vector<float> expected = testing::at_volume(song[i].samples, cases[i].volume);
    // The device takes the new point at its next buffer (a paused one when
    // let go): from there on, buffer for buffer, the song as it goes. How
    // many buffers that is after the call depends on how busy the machine is.
    const int64_t earliest = written_at_start[i] / (kBuffer * 8);
    const int64_t latest = i + 1 < std::size(cases)
                               ? written_at_start[i + 1] / (kBuffer * 8)
                               : static_cast<int64_t>(sound.size()) / (kBuffer * 2);
    auto heard_from = [&](int64_t k) {
      const auto from = sound.begin() + static_cast<std::ptrdiff_t>(k * kBuffer * 2);
      return std::vector<float>(from, from + static_cast<std::ptrdiff_t>(kHeard * kBuffer * 2));
    };
    int64_t k = earliest;
    while (k < latest && (k + kHeard) * kBuffer * 2 <= static_cast<int64_t>(sound.size()) &&
           heard_from(k) != expected) {
      ++k;
    }
    EXPECT_TRUE(k < latest && (k + kHeard) * kBuffer * 2 <= static_cast<int64_t>(sound.size()))
        << "no stretch of " << kHeard << " buffers from buffer " << earliest
        << " on is the song from " << cases[i].seconds << " s";
    if (cases[i].before == Before::stopped) {
      // Stopped, the device fell silent before starting again.
      bool silence = false;
      for (int64_t j = earliest; j < k; ++j) {
        const auto from = sound.begin() + static_cast<std::ptrdiff_t>(j * kBuffer * 2);
        silence = silence || std::all_of(from, from + kBuffer * 2, [](float v) { return v == 0.0f; });
      }
      EXPECT_TRUE(silence) << "no silence after the stop";
    }
  }
}

}  // namespace
}  // namespace vesk
