// The show's own sin, cos, asin and atan2, one call each, over arguments of
// the ranges the scenes use; the tables call them per pixel in preparing.
#include <benchmark/benchmark.h>

#include <array>

#include "base/maths.h"

namespace {

constexpr int kArguments = 1024;

std::array<double, kArguments> spread(double low, double high) {
  std::array<double, kArguments> values{};
  for (int i = 0; i < kArguments; ++i) values[i] = low + (high - low) * (i + 0.5) / kArguments;
  return values;
}

template <double (*F)(double)>
void one_argument(benchmark::State& state) {
  const auto x = spread(-400.0, 400.0);
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(F(x[i]));
    i = (i + 1) & (kArguments - 1);
  }
}

void asin(benchmark::State& state) {
  const auto x = spread(-1.0, 1.0);
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(vesk::maths::asin(x[i]));
    i = (i + 1) & (kArguments - 1);
  }
}

void atan2(benchmark::State& state) {
  const auto y = spread(-240.0, 240.0);
  const auto x = spread(-320.0, 320.0);
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(vesk::maths::atan2(y[i], x[(i * 37) & (kArguments - 1)]));
    i = (i + 1) & (kArguments - 1);
  }
}

BENCHMARK(one_argument<vesk::maths::sin>)->Name("maths/sin");
BENCHMARK(one_argument<vesk::maths::cos>)->Name("maths/cos");
BENCHMARK(asin)->Name("maths/asin");
BENCHMARK(atan2)->Name("maths/atan2");

}  // namespace
