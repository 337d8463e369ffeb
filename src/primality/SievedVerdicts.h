// SievedVerdicts: one thread's PrimeVerdicts for a range. Below 10^12 an
// exact PrimeSieve; from 10^12 a sieve that strikes out the multiples of
// the primes below 2^16, whose survivors (reached by NextSurvivor, one jump
// each) take the randomised test, except for those that the sieve of the
// larger primes beside it names prime (where SurvivorPolicy says it pays:
// they take the trials' draws, no power).
//
// A pass on one thread asks it on the calling thread; each worker of
// ParallelVerdicts keeps one for the blocks it decides (and the sieve of
// the larger primes is the workers' shared one). The randomised test
// does not yield here: the loop counts a run's numbers as yields.
#pragma once

#include <cstdint>
#include <optional>

#include "primality/PrimeSieve.h"
#include "primality/PrimeVerdicts.h"
#include "primality/SharedPrimeSieve.h"

namespace velk {

class SievedVerdicts : public PrimeVerdicts {
 public:
  // For queries in first..last (2 <= first <= last, last below 2^53).
  // seed 0: the randomised test draws on the thread's generator; otherwise
  // every number's bases come from the seed and the number alone (for
  // tests: the verdicts then do not depend on who decides what). ownBeside:
  // keeps the sieve of the larger primes itself where it pays (a worker
  // takes its blocks' from the sieve the workers share instead).
  SievedVerdicts(std::uint64_t first, std::uint64_t last, std::uint64_t seed = 0,
                 bool ownBeside = true);

  // The next queries lie in lo..hi (from 10^12): the survivor sieve covers
  // just that span, so that walking its survivors never sieves beyond it
  // (a worker's block; the rest of the range is other workers'). primes:
  // which of the block's survivors are prime (the shared sieve's copy), or
  // nullptr.
  void Within(std::uint64_t lo, std::uint64_t hi, const SharedPrimeSieve::Block* primes);

  Verdict IsPrime(std::uint64_t n) override;
  RunCount CountRun(std::uint64_t a, std::uint64_t b) override;

 private:
  PrimeSieve& Exact();
  PrimeSieve& Survivors();
  // The randomised test's verdict on a survivor.
  Verdict Probable(std::uint64_t n);

  const std::uint64_t first_;
  const std::uint64_t last_;
  const std::uint64_t seed_;
  const bool primesBeside_;
  const SharedPrimeSieve::Block* blockPrimes_ = nullptr;
  std::optional<PrimeSieve> exact_;      // first..min(last, 10^12 - 1), made when first asked
  std::optional<PrimeSieve> survivors_;  // from 10^12: the range, or the span of Within
  std::optional<PrimeSieve> primes_;     // the same, Beyond mode, where SurvivorPolicy says so
};

}  // namespace velk
