// PrimeVerdicts: where the fast loop gets its primality answers. The loop
// asks in ascending order and each answer must be the literal step's:
// IsPrimeTrial's below 10^12 (1 counts as prime), the randomised test's from
// 10^12. The loop asks only about whole numbers below 2^53, where every
// route answers without a NumericError (machine words, exact sieves), so a
// verdict is always one of the two.
//
// SievedVerdicts is the one implementation: the calling thread's source when
// a pass runs on one thread, and each worker's when ParallelVerdicts decides
// ahead, so that every thread count walks the numbers the same way.
#pragma once

#include <cstdint>

namespace velk {

class PrimeVerdicts {
 public:
  enum class Verdict : std::uint8_t {
    kComposite,
    kPrime,
  };

  virtual ~PrimeVerdicts() = default;

  // The verdict on n. Successive queries (of both kinds) ascend: n is not
  // below the start of the previous query; a jump ahead is allowed.
  virtual Verdict IsPrime(std::uint64_t n) = 0;
  // The count of primes in a..b (a <= b, both below 10^12 or both from it).
  virtual std::uint64_t CountRun(std::uint64_t a, std::uint64_t b) = 0;
};

}  // namespace velk
