// The scan's sieve alone: the plain byte sieve against the wheel sieve, on
// the query pattern of the scan's fast loop (one count per run between two
// squares, one verdict at each square), in the exact zone and in survivor
// mode from 10^12; and the exact sieve with each segment size from 10^12 up
// (the measurement behind PrimeSieve::SegmentLogFor). Items are integers of
// the range.
//
//   build/bench/bench_sieve
#include <benchmark/benchmark.h>

#include <cstdint>

#include "number/IntegerSqrt.h"
#include "primality/PrimeSieve.h"
#include "testing/PrimeSievePlain.h"

namespace {

// Counts low..low + length - 1 as the fast loop does: the numbers strictly
// between two squares in one count, each square (and the number after it)
// on its own.
template <typename Sieve>
std::uint64_t ScanLikeCounts(Sieve& sieve, std::uint64_t low, std::uint64_t length) {
  const std::uint64_t high = low + length - 1;
  std::uint64_t root = velk::IntegerSqrt(low) + 1;
  std::uint64_t total = 0;
  std::uint64_t c = low;
  while (c <= high) {
    const std::uint64_t square = root * root;
    const std::uint64_t end = std::min(high, square - 1);
    total += sieve.CountPrimes(c, end);
    c = end + 1;
    if (c <= high) total += sieve.IsPrime(c) ? 1 : 0;
    ++c;
    ++root;
  }
  return total;
}

template <typename Sieve>
void BM_ScanCounts(benchmark::State& state) {
  const auto low = static_cast<std::uint64_t>(state.range(0));
  const auto length = static_cast<std::uint64_t>(state.range(1));
  for (auto _ : state) {
    Sieve sieve(low, low + length - 1);
    benchmark::DoNotOptimize(ScanLikeCounts(sieve, low, length));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(length));
}

// A small block at 10^11, as a worker thread would take: creation included.
template <typename Sieve>
void BM_SmallBlock(benchmark::State& state) {
  const std::uint64_t low = 100000000000;
  const std::uint64_t length = 1000000;
  for (auto _ : state) {
    Sieve sieve(low, low + length - 1);
    benchmark::DoNotOptimize(sieve.CountPrimes(low, low + length - 1));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(length));
}

// Survivor mode from 10^12, primes below 2^16 struck: every number asked
// in turn (the plain way), and the wheel sieve's step to the next survivor.
template <typename Sieve>
void BM_SurvivorsEveryNumber(benchmark::State& state) {
  const std::uint64_t low = 1000000000000;
  const std::uint64_t length = 10000000;
  for (auto _ : state) {
    Sieve sieve(low, low + length - 1, 65536);
    std::uint64_t survivors = 0;
    for (std::uint64_t n = low; n < low + length; ++n) survivors += sieve.IsPrime(n) ? 1 : 0;
    benchmark::DoNotOptimize(survivors);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(length));
}

void BM_SurvivorsNextSurvivor(benchmark::State& state) {
  const std::uint64_t low = 1000000000000;
  const std::uint64_t length = 10000000;
  for (auto _ : state) {
    velk::PrimeSieve sieve(low, low + length - 1, 65536);
    std::uint64_t survivors = 0;
    for (std::uint64_t n = sieve.NextSurvivor(low); n < low + length; n = sieve.NextSurvivor(n + 1))
      ++survivors;
    benchmark::DoNotOptimize(survivors);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(length));
}

// The exact sieve over low..low + length - 1 with the segment 2^log, set-up
// included, as a one-thread pass from 10^12 keeps it: the wide segment pays
// where SegmentLogFor chooses it.
void BM_SegmentSize(benchmark::State& state) {
  const auto low = static_cast<std::uint64_t>(state.range(0));
  const auto length = static_cast<std::uint64_t>(state.range(1));
  const auto log = static_cast<std::uint32_t>(state.range(2));
  const std::uint64_t high = low + length - 1;
  for (auto _ : state) {
    velk::PrimeSieve sieve = velk::PrimeSieve::WithSegment(low, high, velk::IntegerSqrt(high), log);
    benchmark::DoNotOptimize(ScanLikeCounts(sieve, low, length));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(length));
}

void SegmentRanges(benchmark::internal::Benchmark* b) {
  for (const std::int64_t low :
       {1000000000000, 10000000000000, 100000000000000, 300000000000000, 1000000000000000}) {
    for (const std::int64_t log :
         {velk::PrimeSieve::kSegmentLog, velk::PrimeSieve::kWideSegmentLog}) {
      b->Args({low, 100000000, log});
    }
  }
  b->ArgNames({"low", "length", "log"})->Unit(benchmark::kMillisecond);
}

void ExactRanges(benchmark::internal::Benchmark* b) {
  b->Args({1, 100000000})->Args({100000000000, 100000000})->Args({999900000000, 99999999});
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ScanCounts<velk::PrimeSievePlain>)->Apply(ExactRanges);
BENCHMARK(BM_ScanCounts<velk::PrimeSieve>)->Apply(ExactRanges);
BENCHMARK(BM_SmallBlock<velk::PrimeSievePlain>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallBlock<velk::PrimeSieve>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SurvivorsEveryNumber<velk::PrimeSievePlain>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SurvivorsEveryNumber<velk::PrimeSieve>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SurvivorsNextSurvivor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SegmentSize)->Apply(SegmentRanges);

}  // namespace

BENCHMARK_MAIN();
