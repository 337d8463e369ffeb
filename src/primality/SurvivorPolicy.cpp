#include "primality/SurvivorPolicy.h"

#include "number/IntegerSqrt.h"

namespace velk {
namespace {

// The sieve route pays from a range 1/kSieveFromRootShare as long as the
// root of its end. Measured on one core (bench/bench_routes, ms from the
// set-up on, sieve / randomised, at lengths of root / 32 and root / 64):
//   end 10^13:     1.57 / 2.05    1.47 / 1.06
//   end 10^15:     11.0 / 19.9    9.85 / 9.92
//   end 2^53 - 1:  33.2 / 54.4    29.6 / 27.9
// The sieve's time is mostly its set-up (positioning every base prime) and
// the test's grows with the length, so they meet near root / 44 at 10^13,
// root / 62 at 10^15 and root / 56 at 2^53; root / 48 errs to the side of
// the sieve, whose cost per number is far the lower beyond.
constexpr std::uint64_t kSieveFromRootShare = 48;

}  // namespace

bool SievePays(std::uint64_t first, std::uint64_t last) {
  return last - first + 1 >= IntegerSqrt(last) / kSieveFromRootShare;
}

bool SieveDecides(std::uint64_t first, std::uint64_t last, VerdictRoute route) {
  if (route == VerdictRoute::kCheapest) return SievePays(first, last);
  return route == VerdictRoute::kSieve;
}

}  // namespace velk
