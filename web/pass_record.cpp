/*
 * Records an offline run for comparison: on_frame stores each pass's time and the hash of its RGBA
 * pixels by frame number, and report turns both into text. It asks the show to stop at the last
 * recorded frame, and complete() tells whether that frame came. Two free functions render the
 * module directly and through a tape, and hash the sound with the same constants as the pictures.
 */
#include "web/pass_record.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "base/frame_buffer.h"
#include "base/music.h"
#include "base/resources.h"
#include "openmpt/module_player.h"
#include "openmpt/song_tape.h"
#include "web/canvas.h"

namespace vesk {

namespace {
constexpr double kTurnEveryMs = 100.0;

double milliseconds_between(std::chrono::steady_clock::time_point a,
                            std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}
}  // namespace

uint64_t frame_hash(const uint32_t* rgba, size_t count) {
  uint64_t hash = 0xCBF29CE484222325u;
  for (size_t i = 0; i < count; ++i) hash = (hash ^ rgba[i]) * 0x100000001B3u;
  return hash;
}

std::string music_record(int32_t seconds) {
  ModulePlayer player;
  if (!player.load(find_resource(kMusicResource))) return "music none\n";
  std::vector<float> block(static_cast<size_t>(kMusicRate) * 2);
  std::vector<uint32_t> words(block.size());
  uint64_t hash = 0xCBF29CE484222325u;
  for (int32_t s = 0; s < seconds; ++s) {
    player.render(block.data(), static_cast<size_t>(kMusicRate), 1.0f);
    // Hashing the floats' bit patterns lets even a last-bit difference in one sample change the
    // hash.
    std::memcpy(words.data(), block.data(), block.size() * sizeof(float));
    for (uint32_t w : words) hash = (hash ^ w) * 0x100000001B3u;
  }
  char line[64];
  std::snprintf(line, sizeof line, "music %d %016" PRIx64 "\n", seconds, hash);
  return line;
}

std::string tape_record() {
  SongTape tape;
  if (!tape.load(find_resource(kMusicResource))) return "tape none\n";
  while (!tape.fill(1 << 20)) {
  }
  const int64_t points[] = {1766205, tape.first_pass() - 1000,
                            tape.first_pass() + tape.loop_length() + 12345};
  std::vector<float> block(static_cast<size_t>(kMusicRate) * 2);
  std::vector<uint32_t> words(block.size());
  uint64_t hash = 0xCBF29CE484222325u;
  for (const int64_t point : points) {
    tape.read(point, block.data(), static_cast<size_t>(kMusicRate), 0.57f);
    std::memcpy(words.data(), block.data(), block.size() * sizeof(float));
    for (uint32_t w : words) hash = (hash ^ w) * 0x100000001B3u;
  }
  char line[64];
  std::snprintf(line, sizeof line, "tape %016" PRIx64 "\n", hash);
  return line;
}

PassRecord::PassRecord(CaptureClock& clock, void (*turn)())
    : OfflineDisplay(clock, {}, -1),
      turn_(turn),
      rgba_(kScreenPixels),
      pass_ms_(static_cast<size_t>(kLastRecordedFrame) + 1, 0.0),
      hashes_(static_cast<size_t>(kLastRecordedFrame) + 1, 0) {}

void PassRecord::on_frame(int64_t n, const uint32_t* pixels) {
  // The clock is read before converting and hashing, and pass_start_ is set after them and the
  // turn, so a pass counts only the time between two calls.
  const Time now = std::chrono::steady_clock::now();
  // The stop is only requested, so later frames may still arrive; they have no slot in the
  // vectors.
  if (n > kLastRecordedFrame) return;
  to_rgba(pixels, rgba_.size(), rgba_.data());
  const auto at = static_cast<size_t>(n);
  // Frame 0 has no earlier present to be timed from, so its slot stays 0.0.
  if (n > 0) pass_ms_[at] = milliseconds_between(pass_start_, now);
  hashes_[at] = frame_hash(rgba_.data(), rgba_.size());
  last_frame_ = n;
  if (n == kLastRecordedFrame) request_stop();
  if (turn_ != nullptr && milliseconds_between(last_turn_, now) >= kTurnEveryMs) {
    turn_();
    last_turn_ = std::chrono::steady_clock::now();
  }
  pass_start_ = std::chrono::steady_clock::now();
}

bool PassRecord::complete() const { return last_frame_ >= kLastRecordedFrame; }

std::string PassRecord::report() const {
  std::string lines;
  char line[64];
  std::vector<double> sample;
  for (const SceneSample& s : kSceneSamples) {
    // The window is 121 passes: frame 120 takes 60 to 180, and 6440 ends at 6500, the last slot.
    // Slots not filled hold 0.0 and would count as the fastest, so the times mean something only
    // when complete() is true.
    sample.assign(pass_ms_.begin() + (s.frame - kSampleHalfWidth),
                  pass_ms_.begin() + (s.frame + kSampleHalfWidth + 1));
    std::sort(sample.begin(), sample.end());
    // 121 / 4 keeps the 30 fastest.
    sample.resize(sample.size() / 4);
    double sum = 0.0;
    for (double ms : sample) sum += ms;
    std::snprintf(line, sizeof line, "time %s %.4f\n", s.scene, sum / static_cast<double>(sample.size()));
    lines += line;
  }
  for (size_t n = 0; n < hashes_.size(); ++n) {
    std::snprintf(line, sizeof line, "hash %zu %016" PRIx64 "\n", n, hashes_[n]);
    lines += line;
  }
  return lines;
}

}  // namespace vesk
