// The modular power on hexadecimal text, plain byte loops against the
// machine-word route, and the randomised test that is built on it.
//
//   build-h2/bench/bench_bignum
#include <benchmark/benchmark.h>

#include <string>

#include "bignum/DecToHex.h"
#include "bignum/PowModHex.h"
#include "number/Decimal.h"
#include "number/Number.h"
#include "primality/IsPrimeProbable.h"

namespace {

using velk::Decimal;
using velk::Number;

struct PowerTexts {
  std::string base;
  std::string exponent;
  std::string modulus;
};

// A Fermat power as the randomised test makes it: a base below n, the
// exponent n - 1, the modulus n; n a prime of the given size.
PowerTexts TextsFor(std::uint64_t n, std::uint64_t base) {
  return {velk::DecToHex(Number::Dec(Decimal::FromParts(base, 0, false))),
          velk::DecToHex(Number::Dec(Decimal::FromParts(n - 1, 0, false))),
          velk::DecToHex(Number::Dec(Decimal::FromParts(n, 0, false)))};
}

constexpr std::uint64_t kPrime40 = 1000000000039ull;     // 40 bits
constexpr std::uint64_t kPrime52 = 4503599627370449ull;  // 52 bits

void BM_PowModHexPlain(benchmark::State& state, std::uint64_t n) {
  const PowerTexts t = TextsFor(n, n / 3);
  for (auto _ : state)
    benchmark::DoNotOptimize(velk::PowModHexPlain(t.base, t.exponent, t.modulus));
}

void BM_PowModHex(benchmark::State& state, std::uint64_t n) {
  const PowerTexts t = TextsFor(n, n / 3);
  for (auto _ : state) benchmark::DoNotOptimize(velk::PowModHex(t.base, t.exponent, t.modulus));
}

void BM_DecToHexPlain(benchmark::State& state) {
  const Number v = Number::Dec(Decimal::FromParts(kPrime40, 0, false));
  for (auto _ : state) benchmark::DoNotOptimize(velk::DecToHexPlain(v));
}

void BM_DecToHex(benchmark::State& state) {
  const Number v = Number::Dec(Decimal::FromParts(kPrime40, 0, false));
  for (auto _ : state) benchmark::DoNotOptimize(velk::DecToHex(v));
}

void BM_HexToDecPlain(benchmark::State& state) {
  const std::string text = "E8D4A51027";
  for (auto _ : state) benchmark::DoNotOptimize(velk::HexToDecPlain(text));
}

void BM_HexToDec(benchmark::State& state) {
  const std::string text = "E8D4A51027";
  for (auto _ : state) benchmark::DoNotOptimize(velk::HexToDec(text));
}

void BM_IsPrimeProbable(benchmark::State& state, std::uint64_t n) {
  velk::SeedProbableGenerator(1);
  const Number value = Number::Dec(Decimal::FromParts(n, 0, false));
  for (auto _ : state) benchmark::DoNotOptimize(velk::IsPrimeProbable(value));
}

}  // namespace

BENCHMARK_CAPTURE(BM_PowModHexPlain, prime40, kPrime40);
BENCHMARK_CAPTURE(BM_PowModHex, prime40, kPrime40);
BENCHMARK_CAPTURE(BM_PowModHexPlain, prime52, kPrime52);
BENCHMARK_CAPTURE(BM_PowModHex, prime52, kPrime52);
BENCHMARK(BM_DecToHexPlain);
BENCHMARK(BM_DecToHex);
BENCHMARK(BM_HexToDecPlain);
BENCHMARK(BM_HexToDec);
BENCHMARK_CAPTURE(BM_IsPrimeProbable, prime40_s1, kPrime40);          // n - 1 = 2 * odd
BENCHMARK_CAPTURE(BM_IsPrimeProbable, prime40_s6, 1000000000193ull);  // 64 divides n - 1
BENCHMARK_CAPTURE(BM_IsPrimeProbable, prime52, kPrime52);

BENCHMARK_MAIN();
