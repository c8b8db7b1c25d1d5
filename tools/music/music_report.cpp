// Listens to a module with the show's engine and reports what an ear would
// check: length, peak, loudness section by section, the balance of the
// channels, the spread of the spectrum and the join where the song loops.
// Usage: vesk-music-report FILE.xm [WAV]   (WAV: also write the first pass)
#include <libopenmpt/libopenmpt.hpp>
#include <libopenmpt/libopenmpt_ext.hpp>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Frames per second. A frame is two interleaved samples, so a frame position is doubled to index a
// buffer: rms takes sample indices, while bands and roughness take frames.
constexpr int kRate = 44100;

// Plays the module from its start into interleaved stereo floats. With solo at 0 or above, only
// that channel is heard; -1 keeps the full mix.
std::vector<float> render(const std::vector<char>& data, double seconds, int solo = -1) {
  openmpt::module_ext module(data);
  // Repeats without end, so that a request longer than the song runs on through the loop point
  // instead of stopping there.
  module.set_repeat_count(-1);
  if (solo >= 0) {
    // Muting single channels belongs to the library's interactive extension, which is why a
    // module_ext is loaded here and not a plain module.
    auto* interactive = static_cast<openmpt::ext::interactive*>(
        module.get_interface(openmpt::ext::interactive_id));
    for (int ch = 0; ch < module.get_num_channels(); ++ch) {
      interactive->set_channel_mute_status(ch, ch != solo);
    }
  }
  // Truncated to whole frames before doubling, so the count of samples stays even.
  std::vector<float> out(static_cast<size_t>(seconds * kRate) * 2);
  size_t done = 0;
  while (done < out.size() / 2) {
    const size_t want = std::min<size_t>(4096, out.size() / 2 - done);
    const size_t got = module.read_interleaved_stereo(kRate, want, out.data() + done * 2);
    if (got == 0) break;
    done += got;
  }
  // Drops the unfilled end if the decoder stopped early.
  out.resize(done * 2);
  return out;
}

// The floor turns silence into -180 dB instead of minus infinity.
double db(double x) { return 20 * std::log10(std::max(x, 1e-9)); }

// Covers samples from up to but not including to, both channels together. An empty range gives 0,
// since the divisor is at least 1.
double rms(const std::vector<float>& s, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
  return std::sqrt(sum / std::max<size_t>(1, to - from));
}

// In-place, unscaled radix-2 transform; the size must be a power of two.
void fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  // Puts the input in bit-reversed order, with j counting as i does but from the top bit down. For
  // n = 8, i = 1 meets j = 4 and they swap; at i = 4, j is 1 and the test i < j keeps them from
  // being swapped back.
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  // Merges neighbouring transforms of len / 2 into ones of len, with w stepping round the unit
  // circle.
  for (size_t len = 2; len <= n; len <<= 1) {
    const double angle = -2 * M_PI / static_cast<double>(len);
    const std::complex<double> step(std::cos(angle), std::sin(angle));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w(1);
      for (size_t k = 0; k < len / 2; ++k) {
        // Both are copies, as the next two lines overwrite their sources.
        const auto u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        w *= step;
      }
    }
  }
}

// Energy in frequency bands over a stretch of the mix (mono), in dB.
std::vector<double> bands(const std::vector<float>& s, size_t first_frame, size_t last_frame,
                          const std::vector<double>& edges) {
  // A power of two, as fft needs; bins lie 44100 / 4096, about 10.8 Hz, apart.
  const size_t n = 4096;
  std::vector<double> energy(edges.size() + 1, 0.0);
  // Blocks do not overlap, and a remainder shorter than n frames is left out.
  for (size_t start = first_frame; start + n <= last_frame; start += n) {
    std::vector<std::complex<double>> a(n);
    for (size_t i = 0; i < n; ++i) {
      // A Hann window fades the block's ends, so that cutting the signal there smears less energy
      // into other bands.
      const double window = 0.5 - 0.5 * std::cos(2 * M_PI * i / n);
      a[i] = window * 0.5 * (s[(start + i) * 2] + s[(start + i) * 2 + 1]);
    }
    fft(a);
    // Bin 0, the constant offset, is left out.
    for (size_t k = 1; k < n / 2; ++k) {
      const double f = static_cast<double>(k) * kRate / n;
      // Needs ascending edges. Bin 6 is at 64.6 Hz: the first edge above it is 150, at index 1, so
      // it counts in the 60-150 band. A frequency equal to an edge goes to the band above.
      const size_t band = static_cast<size_t>(
          std::upper_bound(edges.begin(), edges.end(), f) - edges.begin());
      energy[band] += std::norm(a[k]);
    }
  }
  double total = 0;
  for (double e : energy) total += e;
  for (double& e : energy) e = 10 * std::log10(std::max(e / total, 1e-12));
  return energy;
}

// The largest step between neighbouring frames within a window, relative to
// the signal's own level there: a click stands out as a step far above it.
double roughness(const std::vector<float>& s, size_t centre, size_t half) {
  // Reads frames centre - half - 1 to centre + half, so the buffer must reach that far on both
  // sides. The result is an absolute size; main sets it against ordinary stretches.
  double step = 0;
  for (size_t i = centre - half; i < centre + half; ++i) {
    for (int c = 0; c < 2; ++c) {
      // Second difference: a smooth waveform keeps it small, a step does not.
      const double d = s[(i + 1) * 2 + c] - 2.0 * s[i * 2 + c] + s[(i - 1) * 2 + c];
      step = std::max(step, std::fabs(d));
    }
  }
  return step;
}

void write_wav(const std::string& path, const std::vector<float>& s) {
  std::ofstream out(path, std::ios::binary);
  // Writes the integer's bytes as they lie in memory; WAV is little-endian, so the host must be as
  // well.
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  const uint32_t bytes = static_cast<uint32_t>(s.size() * 2);
  out.write("RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 36 of header remain, then the samples.
  u32(36 + bytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(2);
  u32(kRate);
  u32(kRate * 4);
  u16(4);
  u16(16);
  out.write("data", 4);
  u32(bytes);
  for (float v : s) {
    // The mix may exceed full scale, and clamping first keeps the conversion within 16 bits.
    const auto q = static_cast<int16_t>(std::lrint(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
    u16(static_cast<uint16_t>(q));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE.xm [WAV]\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<char> data((std::istreambuf_iterator<char>(in)), {});
  openmpt::module probe(data);
  const double length = probe.get_duration_seconds();
  const int channels = probe.get_num_channels();
  std::printf("size %zu bytes, %d channels, %.2f s before it loops\n", data.size(), channels,
              length);

  // One pass and twenty seconds of the next.
  const std::vector<float> mix = render(data, length + 20);
  // The loop point in frames; mix goes on beyond it, which the join check below relies on.
  const size_t pass = static_cast<size_t>(length * kRate);
  float peak = 0;
  for (size_t i = 0; i < pass * 2; ++i) peak = std::max(peak, std::fabs(mix[i]));
  std::printf("peak %.2f dBFS, loudness %.1f dBFS RMS over the pass\n", db(peak),
              db(rms(mix, 0, pass * 2)));
  if (argc > 2) write_wav(argv[2], std::vector<float>(mix.begin(), mix.begin() + pass * 2));

  std::printf("\nsection loudness (every 7.68 s pattern), dBFS RMS / peak:\n");
  const size_t pattern = static_cast<size_t>(7.68 * kRate);
  // Whole patterns only; a shorter remainder at the end is not listed.
  for (size_t p = 0; (p + 1) * pattern <= pass; ++p) {
    float pk = 0;
    for (size_t i = p * pattern * 2; i < (p + 1) * pattern * 2; ++i) pk = std::max(pk, std::fabs(mix[i]));
    std::printf("  %2zu %6.1f / %5.1f\n", p, db(rms(mix, p * pattern * 2, (p + 1) * pattern * 2)),
                db(pk));
  }

  // Eight edges make nine bands, and the heading printed below names them by hand, so change both
  // together.
  const std::vector<double> edges = {60, 150, 400, 1000, 2500, 6000, 12000, 16000};
  std::printf("\nspectrum, dB of the total: <60 60-150 150-400 400-1k 1k-2.5k 2.5k-6k 6k-12k 12k-16k >16k\n");
  // Pattern ranges, end excluded: {2, 6} covers patterns 2 to 5. The rows pair with names by
  // index.
  const size_t sections[][2] = {{0, 2}, {2, 6}, {6, 10}, {10, 14}, {14, 18}};
  const char* names[] = {"intro", "A", "B", "C", "D"};
  for (int s = 0; s < 5; ++s) {
    const auto e = bands(mix, sections[s][0] * pattern, std::min(pass, sections[s][1] * pattern), edges);
    std::printf("  %-5s", names[s]);
    for (double v : e) std::printf(" %6.1f", v);
    std::printf("\n");
  }

  std::printf("\nchannels alone over the pass, dBFS RMS / peak:\n");
  for (int ch = 0; ch < channels; ++ch) {
    // Renders the song afresh for each channel, so this part takes longer the more channels there
    // are.
    const std::vector<float> solo = render(data, length, ch);
    float pk = 0;
    for (float v : solo) pk = std::max(pk, std::fabs(v));
    std::printf("  %2d %6.1f / %5.1f\n", ch, db(rms(solo, 0, solo.size())), db(pk));
  }

  // The join: the roughest moment within 50 ms of the loop point against the
  // roughest moments of ordinary stretches.
  const size_t half = kRate / 20;
  std::vector<double> ordinary;
  // Centres run every half second and stay a second clear of the start and the loop point, so no
  // window of 50 ms either side touches the join.
  for (size_t c = kRate; c + kRate < pass; c += kRate / 2) ordinary.push_back(roughness(mix, c, half));
  std::sort(ordinary.begin(), ordinary.end());
  std::printf("\nloop join: roughness %.4f there, %.4f median, %.4f at the 90th percentile elsewhere\n",
              roughness(mix, pass, half), ordinary[ordinary.size() / 2],
              ordinary[ordinary.size() * 9 / 10]);
  float after = 0;
  for (size_t i = pass * 2; i < mix.size(); ++i) after = std::max(after, std::fabs(mix[i]));
  std::printf("after the loop point: peak %.2f dBFS (the song goes on)\n", db(after));
  return 0;
}
