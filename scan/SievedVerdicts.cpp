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

}  // namespace

SievedVerdicts::SievedVerdicts(std::uint64_t first, std::uint64_t last, YieldHook yield)
    : yield_(yield) {
  if (first < kProbableStart) exact_.emplace(first, std::min(last, kProbableStart - 1));
  if (last >= kProbableStart)
    survivors_.emplace(std::max(first, kProbableStart), last, kStrikeLimit);
}

PrimeVerdicts::Verdict SievedVerdicts::IsPrime(std::uint64_t n) {
  if (n < kProbableStart) return exact_->IsPrime(n) ? Verdict::kPrime : Verdict::kComposite;
  if (!survivors_->IsPrime(n)) return Verdict::kComposite;
  try {
    return IsPrimeProbable(n, yield_) ? Verdict::kPrime : Verdict::kComposite;
  } catch (const NumericError&) {
    return Verdict::kGaveUp;
  }
}

std::uint64_t SievedVerdicts::CountPrimes(std::uint64_t a, std::uint64_t b) {
  return exact_->CountPrimes(a, b);
}

}  // namespace velk
