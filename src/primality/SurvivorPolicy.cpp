#include "primality/SurvivorPolicy.h"

#include <cmath>

#include "primality/IntegerSqrt.h"

namespace velk {

bool ExactSievesPay(std::uint64_t first, std::uint64_t last, unsigned sieves) {
  const std::uint64_t root = IntegerSqrt(last);
  if (last - first + 1 < root / 32) return false;
  if (sieves <= 1) return true;
  if (root > kExactRootLimit) return false;
  const double r = static_cast<double>(root < 3 ? 3 : root);
  const double basePrimes = 1.26 * r / std::log(r);  // an upper bound of pi(r)
  return basePrimes * kBytesPerBasePrime * sieves <= kExactSievesBytes;
}

}  // namespace velk
