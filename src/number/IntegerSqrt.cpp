#include "number/IntegerSqrt.h"

#include <cmath>

namespace velk {

std::uint64_t IntegerSqrt(std::uint64_t n) noexcept {
  // The double root is within one of the truth; the two loops settle it.
  auto r = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(n)));
  while (r > 0 && static_cast<unsigned __int128>(r) * r > n) --r;
  while (static_cast<unsigned __int128>(r + 1) * (r + 1) <= n) ++r;
  return r;
}

}  // namespace velk
