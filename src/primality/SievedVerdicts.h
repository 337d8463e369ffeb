// SievedVerdicts: one thread's PrimeVerdicts for a range. Below 10^12 an
// exact PrimeSieve. From 10^12, where the sieve pays (SurvivorPolicy), the
// same exact sieve goes on: its verdict is the answer for every number,
// with no trial, draw or power. Elsewhere (short ranges) a sieve strikes
// out the multiples of the primes below 2^16, and its survivors (reached
// by NextSurvivor, one jump each) take the randomised test.
//
// A pass on one thread asks it on the calling thread; each worker of
// ParallelVerdicts keeps one for the blocks it decides: its own exact
// sieve, or from a root of 2^22 striking the small primes over its block
// and taking the larger ones' bytes from the sieve the workers share.
#pragma once

#include <cstdint>
#include <optional>

#include "primality/PrimeSieve.h"
#include "primality/PrimeVerdicts.h"
#include "primality/SharedPrimeSieve.h"
#include "primality/SurvivorPolicy.h"

namespace velk {

class SievedVerdicts : public PrimeVerdicts {
 public:
  // For queries in first..last (2 <= first <= last, last below 2^53).
  // seed 0: the randomised test draws on the thread's generator; otherwise
  // every number's bases come from the seed and the number alone (for
  // tests: the verdicts then do not depend on who decides what). ownSieve:
  // from 10^12 the source keeps the exact sieve itself where `route` says
  // so (one thread's pass; a worker below a root of 2^22, jumping from
  // block to block). A worker whose pass shares the sieve of the larger
  // primes (false) takes its blocks' from there instead: Within.
  SievedVerdicts(std::uint64_t first, std::uint64_t last, std::uint64_t seed = 0,
                 bool ownSieve = true, VerdictRoute route = VerdictRoute::kCheapest);

  // The next queries lie in lo..hi (from 10^12): the small primes' sieve
  // covers just that span, so that it never sieves beyond it (a worker's
  // block; the rest of the range is other workers'). primes: the block of
  // the shared sieve that this starts with the small primes' bytes
  // (Block::Start), for the caller to fill from the shared sieve before the
  // first query; it then answers every query. Or nullptr: the survivors
  // take the randomised test.
  void Within(std::uint64_t lo, std::uint64_t hi, SharedPrimeSieve::Block* primes);

  // Whether the numbers from 10^12 are the exact sieve's (this source's
  // own, or since Within the block's), not the randomised test's.
  bool SieveDecides() const noexcept { return within_ ? block_ != nullptr : ownSieve_; }

  Verdict IsPrime(std::uint64_t n) override;
  std::uint64_t CountRun(std::uint64_t a, std::uint64_t b) override;

 private:
  PrimeSieve& Exact();
  PrimeSieve& Survivors();
  // The randomised test's verdict on a survivor.
  Verdict Probable(std::uint64_t n);
  // n (from 10^12) is answered by the exact sieve over the whole range.
  bool ByOwnSieve() const noexcept { return ownSieve_ && !within_; }

  const std::uint64_t first_;
  const std::uint64_t last_;
  const std::uint64_t seed_;
  const bool ownSieve_;  // the exact sieve goes on from 10^12
  bool within_ = false;  // Within was called: its span's sieves answer from 10^12
  SharedPrimeSieve::Block* block_ = nullptr;
  // first..last where ownSieve_, else first..min(last, 10^12 - 1); made
  // when first asked.
  std::optional<PrimeSieve> exact_;
  std::optional<PrimeSieve> survivors_;  // from 10^12: the range, or the span of Within
};

}  // namespace velk
