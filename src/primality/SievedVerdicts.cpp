#include "primality/SievedVerdicts.h"

#include <algorithm>

#include "number/NumericError.h"
#include "primality/IsPrimeProbable.h"
#include "primality/ZoneLimits.h"

namespace velk {
namespace {

constexpr auto kProbableStart = static_cast<std::uint64_t>(kProbableFrom);
// Below 2^16, and so well below the square root of every number from 10^12.
constexpr std::uint64_t kStrikeLimit = 65536;
// The sieve of the larger primes beside the survivors names the primes,
// which then take no power, only the draws their trials would make. Its
// start-up is its base primes, up to the root of the range's end (about
// 50 ms near 2^53, on one core); from a range a thirty-second as long as
// that root the powers it saves are worth more (measured near 2^53). Its
// memory stays bounded at any range (PrimeSieve.h).
bool ExactSievePays(std::uint64_t first, std::uint64_t last) {
  const std::uint64_t root = IntegerSqrt(last);
  return last - first + 1 >= root / 32;
}

}  // namespace

SievedVerdicts::SievedVerdicts(std::uint64_t first, std::uint64_t last, YieldHook yield)
    : yield_(yield) {
  if (first < kProbableStart) exact_.emplace(first, std::min(last, kProbableStart - 1));
  if (last >= kProbableStart) {
    const std::uint64_t from = std::max(first, kProbableStart);
    survivors_.emplace(from, last, kStrikeLimit);
    if (ExactSievePays(from, last)) primes_.emplace(PrimeSieve::Beyond(from, last, kStrikeLimit));
  }
}

PrimeVerdicts::Verdict SievedVerdicts::IsPrime(std::uint64_t n) {
  if (n < kProbableStart) return exact_->IsPrime(n) ? Verdict::kPrime : Verdict::kComposite;
  if (!survivors_->IsPrime(n)) return Verdict::kComposite;
  try {
    if (primes_ && primes_->IsPrime(n)) {
      IsPrimeProbableOfPrime(n, yield_);
      return Verdict::kPrime;
    }
    return IsPrimeProbable(n, yield_) ? Verdict::kPrime : Verdict::kComposite;
  } catch (const NumericError&) {
    return Verdict::kGaveUp;
  }
}

std::uint64_t SievedVerdicts::CountPrimes(std::uint64_t a, std::uint64_t b) {
  return exact_->CountPrimes(a, b);
}

}  // namespace velk
