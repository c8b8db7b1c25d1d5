#include "tools/music/instruments.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "tools/music/dsp.h"

namespace music {

namespace {

// Playback rate of a sample at pattern note C-4 with relative note r: the
// format's linear frequency table plays C-4 at 8363 Hz.
double rate_for_relative_note(int r) { return 8363.0 * dpow2(r / 12.0); }

// Relative note and finetune that make a waveform whose cycle is `cycle`
// samples long sound at the equal-tempered pitch of each note.
void tune(Sample& s, double cycle) {
  const double semitones = 12 * dlog(note_frequency(60) * cycle / 8363.0) / kLn2;
  const int total = static_cast<int>(std::floor(semitones * 128 + 0.5));
  const int note = static_cast<int>(std::floor((total + 64) / 128.0));
  s.relative_note = static_cast<int8_t>(note);
  s.finetune = static_cast<int8_t>(total - note * 128);
}

// Scales to the given peak and rounds into the sample's range.
void store(Sample& s, const std::vector<double>& wave, double peak) {
  double largest = 1e-9;
  for (double v : wave) largest = std::max(largest, std::fabs(v));
  const double full = s.sixteen_bit ? 32767.0 : 127.0;
  s.data.resize(wave.size());
  for (size_t i = 0; i < wave.size(); ++i) {
    s.data[i] = static_cast<int16_t>(std::floor(wave[i] / largest * peak * full + 0.5));
  }
}

// A one-pole filter pair, enough to shape noise.
struct OnePole {
  double a = 0, y = 0;
  explicit OnePole(double cutoff, double rate) { a = dexp(-kTwoPi * cutoff / rate); }
  double low(double x) { return y = (1 - a) * x + a * y; }
  double high(double x) { return x - low(x); }
};

// Cubic soft saturation for |x| <= 1.
double saturate(double x) {
  x = std::clamp(x, -1.0, 1.0);
  return 1.5 * x - 0.5 * x * x * x;
}

// A decay that starts at 1 and reaches exactly 0 at `end`, so that an attack
// joins its sustained loop without a step.
double decay_to(double t, double tau, double end) {
  if (t >= end) return 0.0;
  const double floor_value = dexp(-end / tau);
  return (dexp(-t / tau) - floor_value) / (1 - floor_value);
}

// A low-pass response of the second order, as a gain for a harmonic.
double low_pass(double frequency, double cutoff) {
  const double r = frequency / cutoff;
  return 1 / std::sqrt(1 + r * r * r * r);
}

// A pitched tone: `attack` seconds (at note `reference`) of changing
// harmonics, then one cycle looped forever. amplitude(h, t) gives harmonic h
// at time t; from t = attack on it must not change.
Sample tone(const char* name, int cycle, double reference, double attack,
            const std::function<double(int, double)>& amplitude, double peak = 0.9) {
  Sample s;
  s.name = name;
  const double f = note_frequency(reference);
  const double rate = f * cycle;
  const int attack_cycles = static_cast<int>(std::floor(attack * f + 0.5));
  const int length = (attack_cycles + 1) * cycle;
  const int harmonics = cycle / 2 - 1;
  std::vector<double> wave(static_cast<size_t>(length), 0.0);
  std::vector<double> sines(static_cast<size_t>(cycle * harmonics));
  for (int h = 1; h <= harmonics; ++h) {
    for (int n = 0; n < cycle; ++n) {
      sines[static_cast<size_t>((h - 1) * cycle + n)] = dsin(kTwoPi * h * n / cycle);
    }
  }
  for (int n = 0; n < length; ++n) {
    const double t = std::min(static_cast<double>(n) / rate, attack);
    double v = 0;
    for (int h = 1; h <= harmonics; ++h) {
      const double a = amplitude(h, t);
      if (a != 0) v += a * sines[static_cast<size_t>((h - 1) * cycle + n % cycle)];
    }
    wave[static_cast<size_t>(n)] = v;
  }
  store(s, wave, peak);
  s.loop_start = attack_cycles * cycle;
  s.loop_length = cycle;
  tune(s, cycle);
  return s;
}

Instrument kick() {
  Instrument in;
  in.name = "kick";
  Sample& s = in.sample;
  s.name = "swept sine";
  s.relative_note = 17;
  const double rate = rate_for_relative_note(17);
  const int length = static_cast<int>(0.40 * rate);
  std::vector<double> wave(static_cast<size_t>(length));
  Noise noise(0x4B1C4);
  OnePole click_filter(3000, rate);
  double phase = 0;
  for (int n = 0; n < length; ++n) {
    const double t = n / rate;
    const double f = 47 + 115 * dexp(-t / 0.032) + 60 * dexp(-t / 0.004);
    phase += kTwoPi * f / rate;
    const double body = dsin(phase) * dexp(-t / 0.26) * std::min(1.0, t / 0.0008);
    const double click = click_filter.low(noise.next()) * dexp(-t / 0.003) * 0.9;
    const double tail = std::min(1.0, (0.40 - t) / 0.03);
    wave[static_cast<size_t>(n)] = saturate(1.15 * body + click) * tail;
  }
  store(s, wave, 0.95);
  return in;
}

Instrument snare() {
  Instrument in;
  in.name = "snare";
  Sample& s = in.sample;
  s.name = "drum and noise";
  s.relative_note = 17;
  const double rate = rate_for_relative_note(17);
  const int length = static_cast<int>(0.30 * rate);
  std::vector<double> wave(static_cast<size_t>(length));
  Noise noise(0x5A4E);
  OnePole high(900, rate), low(7500, rate);
  double phase1 = 0, phase2 = 0;
  for (int n = 0; n < length; ++n) {
    const double t = n / rate;
    phase1 += kTwoPi * (178 + 40 * dexp(-t / 0.01)) / rate;
    phase2 += kTwoPi * 329 / rate;
    const double body = 0.55 * dsin(phase1) * dexp(-t / 0.05) +
                        0.25 * dsin(phase2) * dexp(-t / 0.025);
    const double hiss = low.low(high.high(noise.next())) *
                        (0.8 * dexp(-t / 0.07) + 0.15 * dexp(-t / 0.16));
    const double tail = std::min(1.0, (0.30 - t) / 0.03);
    wave[static_cast<size_t>(n)] = saturate(body + 1.3 * hiss) * tail * std::min(1.0, t / 0.0005);
  }
  store(s, wave, 0.95);
  return in;
}

// Bright noise with a metallic edge: six square waves at unrelated pitches
// under high-passed noise.
std::vector<double> metal_noise(uint32_t seed, double rate, int length, double metal,
                                double cutoff) {
  static constexpr double kRatios[] = {1.0, 1.4828, 1.8003, 2.5462, 2.6303, 3.8966};
  std::vector<double> wave(static_cast<size_t>(length));
  Noise noise(seed);
  OnePole high1(cutoff, rate), high2(cutoff, rate);
  double phases[6] = {};
  for (int n = 0; n < length; ++n) {
    double squares = 0;
    for (int k = 0; k < 6; ++k) {
      phases[k] += 410.0 * kRatios[k] / rate;
      phases[k] -= std::floor(phases[k]);
      squares += phases[k] < 0.5 ? 1.0 : -1.0;
    }
    const double x = noise.next() + metal * squares / 6;
    wave[static_cast<size_t>(n)] = high2.high(high1.high(x));
  }
  return wave;
}

Instrument closed_hat() {
  Instrument in;
  in.name = "closed hat";
  Sample& s = in.sample;
  s.name = "short noise";
  s.sixteen_bit = false;
  s.relative_note = 19;
  const double rate = rate_for_relative_note(19);
  const int length = static_cast<int>(0.09 * rate);
  std::vector<double> wave = metal_noise(0xC105ED, rate, length, 0.35, 6500);
  for (int n = 0; n < length; ++n) {
    const double t = n / rate;
    wave[static_cast<size_t>(n)] *= dexp(-t / 0.016) * std::min(1.0, (0.09 - t) / 0.01);
  }
  store(s, wave, 0.95);
  return in;
}

Instrument open_hat() {
  Instrument in;
  in.name = "open hat";
  Sample& s = in.sample;
  s.name = "long noise";
  s.sixteen_bit = false;
  s.relative_note = 19;
  const double rate = rate_for_relative_note(19);
  const int length = static_cast<int>(0.32 * rate);
  std::vector<double> wave = metal_noise(0x09E4, rate, length, 0.5, 5500);
  for (int n = 0; n < length; ++n) {
    const double t = n / rate;
    wave[static_cast<size_t>(n)] *= dexp(-t / 0.09) * std::min(1.0, (0.32 - t) / 0.04);
  }
  store(s, wave, 0.95);
  return in;
}

// Looped noise shaped by the instrument's volume envelope.
Instrument noise_instrument(const char* name, uint32_t seed, double metal, double cutoff,
                            double low_cutoff) {
  Instrument in;
  in.name = name;
  Sample& s = in.sample;
  s.name = "looped noise";
  s.sixteen_bit = false;
  s.relative_note = 19;
  const double rate = rate_for_relative_note(19);
  const int length = static_cast<int>(0.36 * rate);
  std::vector<double> wave = metal_noise(seed, rate, length, metal, cutoff);
  if (low_cutoff > 0) {
    OnePole low1(low_cutoff, rate), low2(low_cutoff, rate);
    // Twice round, so that the filter has settled where the loop starts again.
    for (int pass = 0; pass < 2; ++pass) {
      for (double& v : wave) v = low2.low(low1.low(v));
    }
  }
  store(s, wave, 0.9);
  s.loop_start = 0;
  s.loop_length = length;
  return in;
}

Instrument crash() {
  Instrument in = noise_instrument("crash", 0xC4A5, 0.6, 3500, 0);
  // About two seconds of decay at 50 ticks per second.
  in.volume_envelope = {{0, 64}, {4, 52}, {16, 34}, {40, 18}, {70, 8}, {100, 2}, {110, 0}};
  in.fadeout = 512;
  return in;
}

Instrument riser() {
  Instrument in = noise_instrument("riser", 0x815E, 0.0, 400, 5000);
  // Swells over two bars (192 ticks), then holds until cut.
  in.volume_envelope = {{0, 0}, {60, 8}, {120, 22}, {170, 44}, {192, 60}};
  in.sustain_point = 4;
  in.fadeout = 4096;
  return in;
}

Instrument bass() {
  Instrument in;
  in.name = "bass";
  // A saw through a low-pass that closes quickly after the attack, with a
  // strong fundamental underneath.
  in.sample = tone("filtered saw", 128, 36, 0.22, [](int h, double t) {
    const double f = note_frequency(36) * h;
    const double cutoff = 330 + 1900 * decay_to(t, 0.05, 0.22);
    double a = 1.0 / h * low_pass(f, cutoff);
    if (h == 1) a += 0.35;
    return a;
  });
  in.volume_envelope = {{0, 64}, {6, 56}, {30, 48}, {34, 0}};
  in.sustain_point = 2;
  in.fadeout = 2048;
  return in;
}

Instrument pad() {
  Instrument in;
  in.name = "pad";
  Sample& s = in.sample;
  s.name = "three detuned saws";
  // 8192 samples holding 127, 128 and 129 cycles of a soft saw: the voices
  // drift against each other and meet again at the loop point.
  const int length = 8192;
  const int cycles[] = {127, 128, 129};
  const double reference = note_frequency(60);
  std::vector<double> wave(length, 0.0);
  Noise phases(0x9AD);
  for (int c : cycles) {
    for (int h = 1; c * h < length / 2 - 64; ++h) {
      const double a = 1.0 / h * low_pass(reference * h, 1400) * (h == 1 ? 1.4 : 1.0);
      const double phi = kPi * phases.next();
      for (int n = 0; n < length; ++n) {
        wave[static_cast<size_t>(n)] += a * dsin(kTwoPi * c * h * n / length + phi);
      }
    }
  }
  store(s, wave, 0.9);
  s.loop_start = 0;
  s.loop_length = length;
  tune(s, length / 128.0);
  in.volume_envelope = {{0, 0}, {14, 64}, {40, 54}, {52, 0}};
  in.sustain_point = 2;
  in.fadeout = 1024;
  in.vibrato_type = 0;
  in.vibrato_sweep = 60;
  in.vibrato_depth = 2;
  in.vibrato_rate = 6;
  return in;
}

Instrument lead() {
  Instrument in;
  in.name = "lead";
  // Between a square and a saw; brighter for its first moments.
  in.sample = tone("bright square saw", 64, 72, 0.09, [](int h, double t) {
    const double f = note_frequency(72) * h;
    if (f > 15000) return 0.0;
    const double cutoff = 3000 + 4000 * decay_to(t, 0.03, 0.09);
    return (h % 2 == 1 ? 1.0 : 0.45) / h * low_pass(f, cutoff);
  });
  in.volume_envelope = {{0, 64}, {8, 54}, {40, 46}, {48, 0}};
  in.sustain_point = 2;
  in.fadeout = 1536;
  in.vibrato_type = 0;
  in.vibrato_sweep = 40;
  in.vibrato_depth = 3;
  in.vibrato_rate = 9;
  return in;
}

Instrument pluck() {
  Instrument in;
  in.name = "pluck";
  // Upper harmonics die away first, as on a plucked string.
  in.sample = tone("plucked string", 32, 72, 0.12, [](int h, double t) {
    const double sustain = h <= 3 ? 1.0 / (h * h) : 0.0;
    const double attack = dexp(-1.1 * dlog(h));
    return sustain + (attack - sustain) * decay_to(t, 0.05 / h + 0.01, 0.12);
  });
  in.volume_envelope = {{0, 64}, {3, 48}, {10, 26}, {20, 12}, {34, 4}, {50, 0}};
  in.fadeout = 2048;
  return in;
}

Instrument bell() {
  Instrument in;
  in.name = "bell";
  // A bright strike that settles on the fundamental and a quiet octave.
  in.sample = tone("struck bar", 32, 84, 0.1, [](int h, double t) {
    const double sustain = h == 1 ? 1.0 : h == 2 ? 0.12 : 0.0;
    const double attack = h == 1 ? 1.0 : h == 3 ? 0.5 : h == 5 ? 0.35 : h == 7 ? 0.2 : 0.05;
    return sustain + (attack - sustain) * decay_to(t, 0.03, 0.1);
  });
  in.volume_envelope = {{0, 64}, {6, 40}, {20, 22}, {45, 10}, {80, 3}, {110, 0}};
  in.fadeout = 1024;
  return in;
}

}  // namespace

std::vector<Instrument> make_instruments() {
  std::vector<Instrument> all = {kick(),  snare(), closed_hat(), open_hat(), crash(), riser(),
                                 bass(),  pad(),   lead(),       pluck(),    bell()};
  return all;
}

}  // namespace music
