#include "openmpt/sample_coder.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace vesk {

namespace {

constexpr int32_t kPartition = 256;   // frames under one Rice parameter
constexpr int32_t kMostOrder = 4;     // of the polynomial predictors
constexpr int32_t kWarmUpBits = 20;   // a signal value as it is: 16 bits and a difference or two
constexpr int32_t kParameterBits = 5;
// The parameter that stands for a partition of zeros, which takes no bits
// further (silence, or a passage its reference repeats exactly).
constexpr int32_t kAllZero = 31;

// The four signals a channel pair can be sent as, two at a time.
enum Channel : int32_t { kLeft, kRight, kSide, kMid, kChannels };
// The pairs, by stereo mode: (left, right), (left, side), (side, right), (mid, side).
constexpr Channel kPairs[4][2] = {{kLeft, kRight}, {kLeft, kSide}, {kSide, kRight}, {kMid, kSide}};

int32_t signal_of(Channel s, int32_t left, int32_t right) {
  switch (s) {
    case kLeft: return left;
    case kRight: return right;
    case kSide: return left - right;
    case kMid: return (left + right) >> 1;
    default: return 0;
  }
}

// The prediction of order `order` from the values before `at`.
inline int32_t predicted(const int32_t* v, int32_t order) {
  switch (order) {
    case 1: return v[-1];
    case 2: return 2 * v[-1] - v[-2];
    case 3: return 3 * v[-1] - 3 * v[-2] + v[-3];
    case 4: return 4 * v[-1] - 6 * v[-2] + 4 * v[-3] - v[-4];
    default: return 0;
  }
}

inline uint32_t zigzag(int32_t v) {
  return (static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31);
}
inline int32_t unzigzag(uint32_t u) {
  return static_cast<int32_t>(u >> 1) ^ -static_cast<int32_t>(u & 1);
}

class BitWriter {
 public:
  explicit BitWriter(uint8_t* out) : out_(out) {}
  // The low `bits` bits of `value`, bits <= 32.
  void put(uint32_t value, int32_t bits) {
    if (bits == 0) return;
    acc_ |= static_cast<uint64_t>(value & (~0u >> (32 - bits))) << fill_;
    fill_ += bits;
    while (fill_ >= 8) {
      out_[size_++] = static_cast<uint8_t>(acc_);
      acc_ >>= 8;
      fill_ -= 8;
    }
  }
  // u in a Rice code of parameter k: u >> k zeros, a one, then the low k bits.
  void put_rice(uint32_t u, int32_t k) {
    uint32_t q = u >> k;
    while (q >= 32) {
      put(0, 32);
      q -= 32;
    }
    put(1u << q, static_cast<int32_t>(q) + 1);
    put(u, k);
  }
  size_t finish() {
    if (fill_ > 0) out_[size_++] = static_cast<uint8_t>(acc_);
    acc_ = 0;
    fill_ = 0;
    return size_;
  }

 private:
  uint8_t* out_;
  size_t size_ = 0;
  uint64_t acc_ = 0;
  int32_t fill_ = 0;
};

// Reads what BitWriter wrote. Bits beyond the count held may already sit in
// the window (a refill loads eight bytes at once); they are the stream's own
// next bits, so loading them again changes nothing.
class BitReader {
 public:
  BitReader(const uint8_t* in, size_t size) : in_(in), end_(in + size) { refill(); }
  uint32_t get(int32_t bits) {
    if (bits == 0) return 0;
    if (fill_ < bits) refill();
    const uint32_t v = static_cast<uint32_t>(acc_ & (~0ull >> (64 - bits)));
    take(bits);
    return v;
  }
  int32_t get_signed(int32_t bits) {
    const uint32_t v = get(bits);
    return static_cast<int32_t>(v << (32 - bits)) >> (32 - bits);
  }
  // The common case inline: quotient and remainder within the window.
  uint32_t get_rice(int32_t k) {
    if (fill_ < 57) refill();
    if (acc_ != 0) {
      const int32_t zeros = __builtin_ctzll(acc_);
      if (zeros + 1 + k <= fill_) {
        const uint64_t rest = acc_ >> (zeros + 1);
        acc_ = rest >> k;
        fill_ -= zeros + 1 + k;
        return static_cast<uint32_t>(zeros) << k | static_cast<uint32_t>(rest & ((1ull << k) - 1));
      }
    }
    return get_long_rice(k);
  }
  // A long quotient: the zeros a window at a time.
  __attribute__((noinline)) uint32_t get_long_rice(int32_t k) {
    uint32_t q = 0;
    while (true) {
      if (fill_ < 57) refill();
      // Nothing left (or read past the end already): the stream is short.
      if (fill_ <= 0) {
        overrun_ = true;
        return 0;
      }
      const uint64_t held = fill_ >= 64 ? acc_ : acc_ & ((1ull << fill_) - 1);
      if (held != 0) {
        const int32_t zeros = __builtin_ctzll(held);
        q += static_cast<uint32_t>(zeros);
        take(zeros + 1);
        break;
      }
      q += static_cast<uint32_t>(fill_);
      take(fill_);
    }
    return (q << k) | get(k);
  }
  bool overrun() const { return overrun_ || fill_ < 0; }

 private:
  void refill() {
    if (end_ - in_ >= 8 && fill_ >= 0) {
      uint64_t word;
      std::memcpy(&word, in_, sizeof word);
      acc_ |= word << fill_;
      in_ += (63 - fill_) >> 3;
      fill_ |= 56;
      return;
    }
    while (fill_ <= 56 && in_ != end_ && fill_ >= 0) {
      acc_ |= static_cast<uint64_t>(*in_++) << fill_;
      fill_ += 8;
    }
  }
  void take(int32_t bits) {
    if (bits > fill_) overrun_ = true;
    acc_ = bits >= 64 ? 0 : acc_ >> bits;
    fill_ -= bits;
  }

  const uint8_t* in_;
  const uint8_t* end_;
  uint64_t acc_ = 0;
  int32_t fill_ = 0;
  bool overrun_ = false;
};

// The Rice parameter that codes these values in the fewest bits, and how many.
std::pair<int32_t, int64_t> best_parameter(const uint32_t* u, int32_t n) {
  uint64_t sum = 0;
  for (int32_t i = 0; i < n; ++i) sum += u[i];
  if (sum == 0) return {kAllZero, kParameterBits};
  // The mean's bit length is within one of the best parameter.
  int32_t guess = 0;
  while (guess < 23 && (static_cast<uint64_t>(n) << (guess + 1)) <= sum) ++guess;
  int32_t best_k = 0;
  int64_t best_bits = -1;
  for (int32_t k = std::max(0, guess - 1); k <= std::min(23, guess + 1); ++k) {
    int64_t bits = static_cast<int64_t>(n) * (k + 1);
    for (int32_t i = 0; i < n; ++i) bits += u[i] >> k;
    if (best_bits < 0 || bits < best_bits) {
      best_bits = bits;
      best_k = k;
    }
  }
  return {best_k, best_bits + kParameterBits};
}

using Coded = BlockPacker::Signal;

template <int32_t Order>
void unpack_run(BitReader& reader, int32_t* v, int32_t from, int32_t to, int32_t k) {
  for (int32_t i = from; i < to; ++i) v[i] = unzigzag(reader.get_rice(k)) + predicted(v + i, Order);
}

// The order whose errors are smallest in sum: a good stand-in for the fewest bits.
int32_t best_order(const int32_t* v, int32_t frames) {
  int64_t sums[kMostOrder + 1] = {};
  for (int32_t i = kMostOrder; i < frames; ++i) {
    for (int32_t o = 0; o <= kMostOrder; ++o) sums[o] += std::abs(v[i] - predicted(v + i, o));
  }
  int32_t best = 0;
  for (int32_t o = 1; o <= kMostOrder; ++o) {
    if (sums[o] < sums[best]) best = o;
  }
  return best;
}

// The bits of sending `v` with predictor `order`, its residuals into `u`.
int64_t coded_bits(const int32_t* v, int32_t frames, int32_t order, uint32_t* u) {
  int64_t bits = 1 + 3 + static_cast<int64_t>(order) * kWarmUpBits;
  for (int32_t i = order; i < frames; ++i) u[i] = zigzag(v[i] - predicted(v + i, order));
  for (int32_t p = 0; p < frames; p += kPartition) {
    const int32_t from = std::max(p, order);
    const int32_t to = std::min(p + kPartition, frames);
    if (from < to) bits += best_parameter(u + from, to - from).second;
  }
  return bits;
}

void write_signal(BitWriter& out, const Coded& c, int32_t frames, uint32_t* u) {
  const int32_t* v = c.values.data();
  out.put(c.with_reference ? 1 : 0, 1);
  out.put(static_cast<uint32_t>(c.order), 3);
  for (int32_t i = 0; i < c.order; ++i) out.put(static_cast<uint32_t>(v[i]), kWarmUpBits);
  for (int32_t i = c.order; i < frames; ++i) u[i] = zigzag(v[i] - predicted(v + i, c.order));
  for (int32_t p = 0; p < frames; p += kPartition) {
    const int32_t from = std::max(p, c.order);
    const int32_t to = std::min(p + kPartition, frames);
    if (from >= to) continue;
    const int32_t k = best_parameter(u + from, to - from).first;
    out.put(static_cast<uint32_t>(k), kParameterBits);
    if (k == kAllZero) continue;
    for (int32_t i = from; i < to; ++i) out.put_rice(u[i], k);
  }
}

}  // namespace

size_t packed_bound(int32_t frames) {
  // A residual is below 2^22 (an 18-bit signal less a prediction of 15 times
  // it), and the parameter chosen codes no value in more than 25 bits.
  const int64_t partitions = (frames + kPartition - 1) / kPartition;
  const int64_t per_signal = 1 + 3 + kMostOrder * kWarmUpBits + partitions * kParameterBits +
                             static_cast<int64_t>(frames) * 25;
  return static_cast<size_t>((2 + 2 * per_signal + 7) / 8);
}

size_t BlockPacker::pack(const int16_t* samples, int32_t frames, const int16_t* reference,
                         uint8_t* out) {
  // Each signal with the reference and without, each at its best order.
  const Coded* best[kChannels] = {};
  for (int32_t s = 0; s < kChannels; ++s) {
    const int32_t tries = reference != nullptr ? 2 : 1;
    for (int32_t with_reference = 0; with_reference < tries; ++with_reference) {
      Coded& trial = tried_[s][with_reference];
      int32_t* v = trial.values.data();
      for (int32_t i = 0; i < frames; ++i) {
        v[i] = signal_of(static_cast<Channel>(s), samples[2 * i], samples[2 * i + 1]);
        if (with_reference != 0) {
          v[i] -= signal_of(static_cast<Channel>(s), reference[2 * i], reference[2 * i + 1]);
        }
      }
      trial.with_reference = with_reference != 0;
      trial.order = best_order(v, frames);
      trial.bits = coded_bits(v, frames, trial.order, residuals_.data());
      if (best[s] == nullptr || trial.bits < best[s]->bits) best[s] = &trial;
    }
  }
  int32_t mode = 0;
  for (int32_t m = 1; m < 4; ++m) {
    if (best[kPairs[m][0]]->bits + best[kPairs[m][1]]->bits <
        best[kPairs[mode][0]]->bits + best[kPairs[mode][1]]->bits) {
      mode = m;
    }
  }
  used_reference_ = best[kPairs[mode][0]]->with_reference || best[kPairs[mode][1]]->with_reference;
  BitWriter writer(out);
  writer.put(static_cast<uint32_t>(mode), 2);
  for (const Channel s : kPairs[mode]) write_signal(writer, *best[s], frames, residuals_.data());
  return writer.finish();
}

bool BlockUnpacker::unpack(const uint8_t* in, size_t size, int32_t frames,
                           const int16_t* reference, int16_t* samples) {
  if (frames < 1 || frames > kMostBlockFrames) return false;
  BitReader reader(in, size);
  const int32_t mode = static_cast<int32_t>(reader.get(2));
  for (int32_t c = 0; c < 2; ++c) {
    int32_t* v = signals_[c].data();
    const bool with_reference = reader.get(1) != 0;
    const int32_t order = static_cast<int32_t>(reader.get(3));
    if (order > kMostOrder || order > frames || (with_reference && reference == nullptr)) {
      return false;
    }
    for (int32_t i = 0; i < order; ++i) v[i] = reader.get_signed(kWarmUpBits);
    for (int32_t p = 0; p < frames; p += kPartition) {
      const int32_t from = std::max(p, order);
      const int32_t to = std::min(p + kPartition, frames);
      if (from >= to) continue;
      const int32_t k = static_cast<int32_t>(reader.get(kParameterBits));
      if (k == kAllZero) {
        for (int32_t i = from; i < to; ++i) v[i] = predicted(v + i, order);
        continue;
      }
      if (k > 23) return false;
      switch (order) {
        case 0: unpack_run<0>(reader, v, from, to, k); break;
        case 1: unpack_run<1>(reader, v, from, to, k); break;
        case 2: unpack_run<2>(reader, v, from, to, k); break;
        case 3: unpack_run<3>(reader, v, from, to, k); break;
        default: unpack_run<4>(reader, v, from, to, k); break;
      }
      if (reader.overrun()) return false;
    }
    if (with_reference) {
      const Channel s = kPairs[mode][c];
      for (int32_t i = 0; i < frames; ++i) {
        v[i] += signal_of(s, reference[2 * i], reference[2 * i + 1]);
      }
    }
  }
  const int32_t* a = signals_[0].data();
  const int32_t* b = signals_[1].data();
  for (int32_t i = 0; i < frames; ++i) {
    int32_t left = 0, right = 0;
    switch (mode) {
      case 0: left = a[i]; right = b[i]; break;
      case 1: left = a[i]; right = a[i] - b[i]; break;
      case 2: left = a[i] + b[i]; right = b[i]; break;
      default:
        // The mean lost the low bit of left + right, which the side keeps.
        left = (2 * a[i] + (b[i] & 1) + b[i]) >> 1;
        right = left - b[i];
        break;
    }
    samples[2 * i] = static_cast<int16_t>(left);
    samples[2 * i + 1] = static_cast<int16_t>(right);
  }
  return !reader.overrun();
}

}  // namespace vesk
