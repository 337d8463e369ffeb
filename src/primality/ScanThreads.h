// ScanThreads: how many threads decide a pass's primality, and the knobs of
// the look-ahead of workers. With one, the driver decides each number itself
// as it reaches it (SievedVerdicts); with more, that many workers decide
// blocks ahead (ParallelVerdicts) and the driver walks their verdicts.
#pragma once

#include <cstdint>

#include "primality/SurvivorPolicy.h"

namespace velk {

// What the owner of a pool of workers (ParallelVerdicts) may watch of them
// and hold them at. The pool calls it from its workers' threads and from
// the thread that stops it, so an implementation must be thread-safe. A
// pass sets none; the suites' testing/WorkerProbe counts and holds.
class WorkerWatch {
 public:
  virtual ~WorkerWatch() = default;
  // A worker decided a piece of its block: a square, the number after one,
  // or a run of at most `checkpoint` numbers.
  virtual void PieceDecided() noexcept = 0;
  // The pool was told to stop: each worker gives up after the piece in its
  // hands.
  virtual void Stopping() noexcept = 0;
  // Whether a worker holds the block it has just claimed undecided until
  // the pool stops (the driver then waits for that block).
  virtual bool HoldsBlock() noexcept = 0;
  // Whether the worker about to decide lo..hi runs out of memory there
  // instead (it hands the block back and ends, as on a real std::bad_alloc).
  virtual bool RunsOutOfMemory(std::uint64_t lo, std::uint64_t hi) noexcept {
    static_cast<void>(lo);
    static_cast<void>(hi);
    return false;
  }
  // A worker ended (nothing left to claim, a stop, or out of memory).
  virtual void WorkerEnded() noexcept {}
};

struct ScanThreads {
  // The threads that decide primality: 1, the driver itself; more, that
  // many workers beside it.
  unsigned deciders = 1;
  // 0: each worker's randomised test draws on its thread's generator,
  // seeded from the clock. Otherwise every number's bases come from this
  // seed and the number alone, so the draws do not depend on the number of
  // threads, the blocks or pauses (for tests: the verdicts never depend on
  // the draws, as every pass of the five trials is confirmed exactly).
  std::uint64_t seed = 0;
  // Which route decides from 10^12 (SurvivorPolicy): the cheaper one in
  // every run; tests force each to hold them to the same lines.
  VerdictRoute route = VerdictRoute::kCheapest;
  // Numbers per block of look-ahead below and from 10^12, and the spacing
  // of the counts inside a block: below 10^12 two whole segments of the
  // sieve (30 * 2^19 numbers each), from 10^12 the same (one wide segment
  // where the sieve has those, PrimeSieve::SegmentLogFor; a quarter of that,
  // the size before, took an eighth more time from 10^15 at 15 workers, in
  // the shared sieve's turns, and half of it 3% more at 3 workers); where
  // the workers' own sieves decide from 10^12, blocks of four times
  // probableBlock (ParallelVerdicts). Small values are for tests.
  std::uint64_t exactBlock = std::uint64_t{4} * 30 * (std::uint64_t{1} << 18);
  std::uint64_t probableBlock = std::uint64_t{30} * (std::uint64_t{1} << 20);
  std::uint64_t checkpoint = std::uint64_t{1} << 20;
  // A watch on the workers, or null (every pass).
  WorkerWatch* watch = nullptr;
};

// The processors this process may run on (its affinity mask, which a
// scheduler such as Slurm or taskset narrows), at least 1.
unsigned AllCores();

}  // namespace velk
