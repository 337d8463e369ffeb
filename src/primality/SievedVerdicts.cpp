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
// An exact sieve beside the survivors names the primes, which then take no
// power, only the draws their trials would make: about 24 ns a number saved
// against a start-up of about 4.5 ns per unit of the square root of the
// range's end (its base primes; measured on one core), so it pays from a
// range a fifth as long as that root; a quarter leaves a margin. Its base
// primes cost memory too: up to a root of 2^23 (ends below 2^46) the whole
// pass stays within about 12 MiB; beyond it they would take up to 70 MiB
// near 2^53, so there the survivors alone are tested, as the workers do.
constexpr std::uint64_t kExactRootLimit = std::uint64_t{1} << 23;

bool ExactSievePays(std::uint64_t first, std::uint64_t last) {
  const std::uint64_t root = IntegerSqrt(last);
  return root <= kExactRootLimit && last - first + 1 >= root / 4;
}

}  // namespace

SievedVerdicts::SievedVerdicts(std::uint64_t first, std::uint64_t last, YieldHook yield)
    : yield_(yield) {
  if (first < kProbableStart) exact_.emplace(first, std::min(last, kProbableStart - 1));
  if (last >= kProbableStart) {
    const std::uint64_t from = std::max(first, kProbableStart);
    survivors_.emplace(from, last, kStrikeLimit);
    if (ExactSievePays(from, last)) primes_.emplace(from, last);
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
