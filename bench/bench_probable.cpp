// The randomised test alone: the literal route (hexadecimal text, the number
// model's base) against the machine words (one power and its squarings,
// Montgomery form, trials 2 to 5 side by side), on what the scan hands it:
// the numbers without a factor below 2^16 from 10^12, 4 * 10^14 and just
// below 2^53, and on primes only (five trials each); and a run of
// survivors, one call at a time against IsPrimeProbableRun (trial 1 of four
// side by side).
//
//   build/bench/bench_probable [--benchmark_filter=Survivors]
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "number/Decimal.h"
#include "number/Number.h"
#include "number/NumberLimits.h"
#include "primality/IsPrimeExact64.h"
#include "primality/IsPrimeProbable.h"
#include "primality/StrongTrial64.h"

namespace {

using velk::Decimal;
using velk::Number;

bool HasSmallFactor(std::uint64_t n) {
  if (n % 2 == 0) return true;
  for (std::uint64_t p = 3; p < 65536; p += 2) {
    if (n % p == 0) return true;
  }
  return false;
}

std::vector<std::uint64_t> Survivors(std::uint64_t from, std::size_t count) {
  std::vector<std::uint64_t> out;
  for (std::uint64_t n = from | 1; out.size() < count; n += 2) {
    if (!HasSmallFactor(n)) out.push_back(n);
  }
  return out;
}

// Survivors that the test finds prime.
std::vector<std::uint64_t> ProbablePrimes(std::uint64_t from, std::size_t count) {
  std::vector<std::uint64_t> out;
  for (const std::uint64_t n : Survivors(from, 4 * count)) {
    if (out.size() < count && velk::IsPrimeProbable(n)) out.push_back(n);
  }
  return out;
}

constexpr std::uint64_t kTenTo12 = velk::kProbableFrom;
constexpr std::uint64_t k4e14 = 400000000000000;
constexpr std::uint64_t kBelowTwoTo53 = velk::kExactIntegerLimit - 100000000;

// Each iteration tests one number of the list, in turn.
void BM_Plain(benchmark::State& state, const std::vector<std::uint64_t>* numbers) {
  velk::SeedProbableGenerator(1);
  std::vector<Number> values;
  for (const std::uint64_t n : *numbers)
    values.push_back(Number::Dec(Decimal::FromParts(n, 0, false)));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(velk::IsPrimeProbablePlain(values[i]));
    if (++i == values.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Fast(benchmark::State& state, const std::vector<std::uint64_t>* numbers) {
  velk::SeedProbableGenerator(1);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(velk::IsPrimeProbable((*numbers)[i]));
    if (++i == numbers->size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

// The exact test that confirms a number passing the trials, on primes.
void BM_Exact(benchmark::State& state, const std::vector<std::uint64_t>* numbers) {
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(velk::IsPrimeExact64((*numbers)[i]));
    if (++i == numbers->size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

// Trials 2 to 5 of a prime, side by side.
void BM_FourTrials(benchmark::State& state, const std::vector<std::uint64_t>* numbers) {
  std::size_t i = 0;
  std::array<std::uint64_t, velk::StrongTrial64::kLanes> a = {12, 34567, 891011, 1213141516};
  for (auto _ : state) {
    const velk::StrongTrial64 trial((*numbers)[i]);
    benchmark::DoNotOptimize(trial.FirstFailure(a));
    if (++i == numbers->size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

// One trial, and four side by side, on one prime near 10^12.
void BM_TrialOne(benchmark::State& state) {
  const velk::StrongTrial64 trial(1000000000039);
  std::uint64_t a = 123456789;
  for (auto _ : state) {
    benchmark::DoNotOptimize(trial.Passes(a));
    a = a * 6364136223846793005u % 999999999999 + 1;
  }
}

void BM_TrialFourSideBySide(benchmark::State& state) {
  const velk::StrongTrial64 trial(1000000000039);
  std::array<std::uint64_t, velk::StrongTrial64::kLanes> a = {12, 34567, 891011, 1213141516};
  for (auto _ : state) {
    benchmark::DoNotOptimize(trial.FirstFailure(a));
    for (auto& v : a) v = v * 6364136223846793005u % 999999999999 + 1;
  }
}

// The survivors of a list in runs of 256 (what the short ranges' route
// hands the test): one call each, or one run.
constexpr std::size_t kRunLength = 256;

void BM_OneByOne(benchmark::State& state, const std::vector<std::uint64_t>* numbers) {
  velk::SeedProbableGenerator(1);
  std::size_t i = 0;
  for (auto _ : state) {
    for (std::size_t k = 0; k < kRunLength; ++k, ++i) {
      if (i == numbers->size()) i = 0;
      benchmark::DoNotOptimize(velk::IsPrimeProbable((*numbers)[i]));
    }
  }
  state.SetItemsProcessed(state.iterations() * kRunLength);
}

void BM_Run(benchmark::State& state, const std::vector<std::uint64_t>* numbers) {
  velk::SeedProbableGenerator(1);
  bool answers[kRunLength];
  std::size_t i = 0;
  for (auto _ : state) {
    if (i + kRunLength > numbers->size()) i = 0;
    velk::IsPrimeProbableRun({numbers->data() + i, kRunLength}, {}, answers);
    benchmark::DoNotOptimize(answers);
    i += kRunLength;
  }
  state.SetItemsProcessed(state.iterations() * kRunLength);
}

const auto* const kSurvivors12 = new std::vector<std::uint64_t>(Survivors(kTenTo12, 4000));
const auto* const kSurvivors4e14 = new std::vector<std::uint64_t>(Survivors(k4e14, 4000));
const auto* const kSurvivors53 = new std::vector<std::uint64_t>(Survivors(kBelowTwoTo53, 4000));
const auto* const kPrimes12 = new std::vector<std::uint64_t>(ProbablePrimes(kTenTo12, 1000));
const auto* const kPrimes53 = new std::vector<std::uint64_t>(ProbablePrimes(kBelowTwoTo53, 1000));

}  // namespace

BENCHMARK_CAPTURE(BM_Plain, Survivors_1e12, kSurvivors12);
BENCHMARK_CAPTURE(BM_Fast, Survivors_1e12, kSurvivors12);
BENCHMARK_CAPTURE(BM_Plain, Survivors_4e14, kSurvivors4e14);
BENCHMARK_CAPTURE(BM_Fast, Survivors_4e14, kSurvivors4e14);
BENCHMARK_CAPTURE(BM_Plain, Survivors_2e53, kSurvivors53);
BENCHMARK_CAPTURE(BM_Fast, Survivors_2e53, kSurvivors53);
BENCHMARK_CAPTURE(BM_Plain, Primes_1e12, kPrimes12);
BENCHMARK_CAPTURE(BM_Fast, Primes_1e12, kPrimes12);
BENCHMARK_CAPTURE(BM_Plain, Primes_2e53, kPrimes53);
BENCHMARK_CAPTURE(BM_Fast, Primes_2e53, kPrimes53);
BENCHMARK_CAPTURE(BM_Exact, Primes_1e12, kPrimes12);
BENCHMARK_CAPTURE(BM_Exact, Primes_2e53, kPrimes53);
BENCHMARK_CAPTURE(BM_FourTrials, Primes_2e53, kPrimes53);
BENCHMARK_CAPTURE(BM_OneByOne, Survivors_1e12, kSurvivors12);
BENCHMARK_CAPTURE(BM_Run, Survivors_1e12, kSurvivors12);
BENCHMARK_CAPTURE(BM_OneByOne, Survivors_2e53, kSurvivors53);
BENCHMARK_CAPTURE(BM_Run, Survivors_2e53, kSurvivors53);
BENCHMARK(BM_TrialOne);
BENCHMARK(BM_TrialFourSideBySide);

BENCHMARK_MAIN();
