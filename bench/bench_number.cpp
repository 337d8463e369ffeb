// The number model's hot operations, each fast version beside the plain one
// it is tested against.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "number/Decimal.h"
#include "number/IsPrimeTrial.h"
#include "number/Number.h"
#include "number/NumberLimits.h"
#include "number/NumberText.h"
#include "number/Quotient.h"
#include "testing/NumberTextPlain.h"

namespace {

using velk::Decimal;
using velk::Number;

// The largest prime below 10^12: the scan's worst case for trial division.
constexpr double kLargePrime = 999999999989.0;

void BM_IsPrimeTrial(benchmark::State& state) {
  const Number n = Number::Double(kLargePrime);
  for (auto _ : state) benchmark::DoNotOptimize(velk::IsPrimeTrial(n));
}
BENCHMARK(BM_IsPrimeTrial)->Unit(benchmark::kMillisecond);

void BM_IsPrimeTrialPlain(benchmark::State& state) {
  const Number n = Number::Double(kLargePrime);
  for (auto _ : state) benchmark::DoNotOptimize(velk::IsPrimeTrialPlain(n));
}
BENCHMARK(BM_IsPrimeTrialPlain)->Unit(benchmark::kMillisecond)->Iterations(3);

// Pairs of 15-digit integers, prepared outside the timed loop.
std::vector<std::pair<Decimal, Decimal>> FifteenDigitPairs() {
  std::mt19937_64 rng(15);
  std::vector<std::pair<Decimal, Decimal>> pairs;
  for (int i = 0; i < 1024; ++i) {
    const auto a = static_cast<std::int64_t>(100000000000000ULL + rng() % 900000000000000ULL);
    const auto b = static_cast<std::int64_t>(100000000000000ULL + rng() % 900000000000000ULL);
    pairs.emplace_back(Decimal::FromInt(a), Decimal::FromInt(b));
  }
  return pairs;
}

void BM_DecimalDivide15Digits(benchmark::State& state) {
  const auto pairs = FifteenDigitPairs();
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& [a, b] = pairs[i++ & 1023];
    benchmark::DoNotOptimize(a / b);
  }
}
BENCHMARK(BM_DecimalDivide15Digits);

// The divisibility test of the plain trial loop: a 12-digit double by a small divisor.
void BM_FracPartTrialStep(benchmark::State& state) {
  const Number n = Number::Double(kLargePrime);
  double i = 2;
  for (auto _ : state) {
    benchmark::DoNotOptimize(velk::FracPart(n, Number::Double(i)));
    i = i < 999999 ? i + 1 : 2;
  }
}
BENCHMARK(BM_FracPartTrialStep);

// The scan's square test: the fractional part of a double root divided by 1.
void BM_FracPartWholeRoot(benchmark::State& state) {
  std::vector<double> roots;
  for (int i = 0; i < 1024; ++i) roots.push_back(std::sqrt(1e8 + 7.0 * i));
  const Number one = Number::Int16(1);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(velk::FracPart(Number::Double(roots[i++ & 1023]), one));
  }
}
BENCHMARK(BM_FracPartWholeRoot);

std::vector<double> NonIntegralDoubles() {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> logScale(-3.0, 14.0);
  std::vector<double> values;
  for (int i = 0; i < 1024; ++i) values.push_back(std::pow(10.0, logScale(rng)) + 0.1);
  return values;
}

void BM_AsDecimalDouble(benchmark::State& state) {
  const auto values = NonIntegralDoubles();
  std::size_t i = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(velk::AsDecimal(Number::Double(values[i++ & 1023])));
}
BENCHMARK(BM_AsDecimalDouble);

void BM_AsDecimalDoublePlain(benchmark::State& state) {
  const auto values = NonIntegralDoubles();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(velk::FromDoubleDigitsPlain(values[i++ & 1023], 15));
  }
}
BENCHMARK(BM_AsDecimalDoublePlain);

// Prime ratios as the report forms them: 100 * count / odd interval length.
std::vector<double> Ratios() {
  std::mt19937_64 rng(66);
  std::vector<double> values;
  for (int i = 0; i < 1024; ++i) {
    const auto length = static_cast<double>(2 * (1 + rng() % 10000) + 1);
    values.push_back(100.0 * (static_cast<double>(rng() % 2000) / length));
  }
  return values;
}

void BM_FormatTwoDecimals(benchmark::State& state) {
  const auto values = Ratios();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(velk::FormatTwoDecimals(Number::Double(values[i++ & 1023])));
  }
}
BENCHMARK(BM_FormatTwoDecimals);

void BM_FormatTwoDecimalsPlain(benchmark::State& state) {
  const auto values = Ratios();
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(velk::FormatTwoDecimalsPlain(values[i++ & 1023]));
}
BENCHMARK(BM_FormatTwoDecimalsPlain);

// The digit texts of the report line: integral decimals of the first
// column (up to 16 digits) and wide decimals of 20 to 29 digits.
std::vector<Number> DecimalTexts(bool wide) {
  std::mt19937_64 rng(wide ? 29 : 16);
  std::vector<Number> values;
  for (int i = 0; i < 1024; ++i) {
    const Decimal::u128 magnitude =
        wide ? ((Decimal::u128{rng() >> 32} << 64) | rng()) : (rng() % velk::kExactIntegerLimit);
    values.push_back(Number::Dec(Decimal::FromParts(magnitude, wide ? 3 : 0, false)));
  }
  return values;
}

void BM_NumberTextDecimal(benchmark::State& state) {
  const auto values = DecimalTexts(state.range(0) != 0);
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(velk::NumberText(values[i++ & 1023]));
}
BENCHMARK(BM_NumberTextDecimal)->Arg(0)->Arg(1);

void BM_NumberTextInteger(benchmark::State& state) {
  std::vector<Number> values;
  for (int i = 0; i < 1024; ++i) values.push_back(Number::Int32(i * 2097151));
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(velk::NumberText(values[i++ & 1023]));
}
BENCHMARK(BM_NumberTextInteger);

}  // namespace

BENCHMARK_MAIN();
