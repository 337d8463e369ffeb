// The two routes from 10^12 over ranges of growing length, each from its
// set-up on: the exact sieve (every base prime up to the root positioned,
// then one strike per prime factor) against the small primes' sieve and
// the randomised test on its survivors. Where the sieve's time falls below
// the test's is the crossover that SievePays (primality/SurvivorPolicy)
// puts in one rule: range length against the root of the range's end.
//
//   build/bench/bench_routes [--benchmark_filter=2e53]
//
// Arguments: the range's end (its exponent: 13, 15, or 53 for 2^53 - 1)
// and the length's share of the root (length = root / share).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "number/IntegerSqrt.h"
#include "number/NumberLimits.h"
#include "primality/SievedVerdicts.h"
#include "primality/SurvivorPolicy.h"

namespace {

std::uint64_t End(std::int64_t exponent) {
  if (exponent == 53) return velk::kExactIntegerLimit - 1;
  std::uint64_t end = 1;
  for (std::int64_t i = 0; i < exponent; ++i) end *= 10;
  return end;
}

void BM_Route(benchmark::State& state, velk::VerdictRoute route) {
  const std::uint64_t last = End(state.range(0));
  const std::uint64_t length = velk::IntegerSqrt(last) / static_cast<std::uint64_t>(state.range(1));
  const std::uint64_t first = last - length + 1;
  for (auto _ : state) {
    velk::SievedVerdicts verdicts(first, last, 0, true, route);
    benchmark::DoNotOptimize(verdicts.CountRun(first, last));
  }
  state.counters["length"] = static_cast<double>(length);
  state.counters["pays"] = velk::SievePays(first, last) ? 1 : 0;
}

void Shares(benchmark::internal::Benchmark* b) {
  for (const std::int64_t exponent : {13, 15, 53}) {
    for (std::int64_t share = 2; share <= 512; share *= 2) b->Args({exponent, share});
  }
  b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK_CAPTURE(BM_Route, Sieve, velk::VerdictRoute::kSieve)->Apply(Shares);
BENCHMARK_CAPTURE(BM_Route, Randomised, velk::VerdictRoute::kRandomised)->Apply(Shares);
BENCHMARK_MAIN();
