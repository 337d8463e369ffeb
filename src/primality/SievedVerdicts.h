// SievedVerdicts: the single-threaded PrimeVerdicts. Below 10^12 an exact
// PrimeSieve; from 10^12 a sieve that strikes out the multiples of the
// primes below 2^16 and the randomised test for every survivor, except for
// those that the sieve of the larger primes beside it names prime (they
// take the trials' draws, no power).
#pragma once

#include <cstdint>
#include <optional>

#include "number/Yield.h"
#include "primality/PrimeSieve.h"
#include "primality/PrimeVerdicts.h"

namespace velk {

class SievedVerdicts : public PrimeVerdicts {
 public:
  // For queries in first..last (2 <= first <= last, last below 2^53). The
  // randomised test calls `yield` as the literal step's does.
  SievedVerdicts(std::uint64_t first, std::uint64_t last, YieldHook yield);

  Verdict IsPrime(std::uint64_t n) override;
  std::uint64_t CountPrimes(std::uint64_t a, std::uint64_t b) override;

 private:
  std::optional<PrimeSieve> exact_;      // first..min(last, 10^12 - 1)
  std::optional<PrimeSieve> survivors_;  // max(first, 10^12)..last
  std::optional<PrimeSieve> primes_;     // the same, Beyond mode, where it pays
  YieldHook yield_;
};

}  // namespace velk
