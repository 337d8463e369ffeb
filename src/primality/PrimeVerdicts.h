// PrimeVerdicts: where the fast loop gets its primality answers. The loop
// asks in ascending order and each answer must be the literal step's:
// IsPrimeTrial's below 10^12 (1 counts as prime), the randomised test's from
// 10^12 (where the step also gives up when the test throws).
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
    kGaveUp,  // the randomised test threw NumericError: the step ends there
  };

  // The count of a run of numbers. A number whose test gave up ends it:
  // `end` is that number, whose verdict is not counted; otherwise `end` is
  // one past the run.
  struct RunCount {
    std::uint64_t primes = 0;
    std::uint64_t end = 0;
    bool gaveUp = false;
  };

  virtual ~PrimeVerdicts() = default;

  // The verdict on n. Successive queries (of both kinds) ascend: n is not
  // below the start of the previous query; a jump ahead is allowed.
  virtual Verdict IsPrime(std::uint64_t n) = 0;
  // The primes in a..b (a <= b, both below 10^12 or both from it).
  virtual RunCount CountRun(std::uint64_t a, std::uint64_t b) = 0;
};

}  // namespace velk
