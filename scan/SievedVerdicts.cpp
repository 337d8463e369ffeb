#include "scan/SievedVerdicts.h"

#include <algorithm>

#include "number/Decimal.h"
#include "number/Number.h"
#include "number/NumericError.h"
#include "primality/IsPrimeProbable.h"
#include "scan/StepNumber.h"

namespace velk {
namespace {

constexpr auto kProbableStart = static_cast<std::uint64_t>(kProbableFrom);
// Below 2^16, and so well below the square root of every number from 10^12.
constexpr std::uint64_t kStrikeLimit = 65536;
// Up to this square root of the range's end an exact sieve costs less than
// the trials it saves (measured on one core): a prime then takes no power,
// only the draws its trials would make.
constexpr std::uint64_t kExactRootLimit = std::uint64_t{1} << 23;

}  // namespace

SievedVerdicts::SievedVerdicts(std::uint64_t first, std::uint64_t last, YieldHook yield)
    : yield_(yield) {
  if (first < kProbableStart) exact_.emplace(first, std::min(last, kProbableStart - 1));
  if (last >= kProbableStart) {
    survivors_.emplace(std::max(first, kProbableStart), last, kStrikeLimit);
    if (IntegerSqrt(last) <= kExactRootLimit)
      primes_.emplace(std::max(first, kProbableStart), last);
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
