// PrimeVerdicts: where the fast loop gets its primality answers. The loop
// asks in ascending order and each answer must be the literal step's:
// IsPrimeTrial's below 10^12 (1 counts as prime), the randomised test's from
// 10^12 (where the step also gives up when the test throws).
//
// SievedVerdicts is the single-threaded source; a source that works ahead
// on other threads answers the same queries in the same order.
#pragma once

#include <cstdint>

namespace velk {

class PrimeVerdicts {
 public:
  enum class Verdict : std::uint8_t {
    kComposite,
    kPrime,
    kGaveUp,  // the randomised test threw NumericError: the step ends there
  };

  virtual ~PrimeVerdicts() = default;

  // The verdict on n. Successive queries (of both kinds) ascend: n is not
  // below the start of the previous query; a jump ahead is allowed.
  virtual Verdict IsPrime(std::uint64_t n) = 0;
  // The primes in a..b (a <= b), all below 10^12.
  virtual std::uint64_t CountPrimes(std::uint64_t a, std::uint64_t b) = 0;
};

}  // namespace velk
