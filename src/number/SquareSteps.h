// SquareSteps: the perfect squares a walk over the integers meets, found
// from integer roots. The scan's fast loop, the workers' segments, the
// pieces of a range and the check of a resumed file all step from square to
// square with these.
#pragma once

#include <cstdint>

#include "number/IntegerSqrt.h"

namespace velk {

inline bool IsSquare(std::uint64_t n) noexcept {
  const std::uint64_t r = IntegerSqrt(n);
  return r * r == n;
}

// The largest square not above n.
inline std::uint64_t SquareAtOrBelow(std::uint64_t n) noexcept {
  const std::uint64_t r = IntegerSqrt(n);
  return r * r;
}

// The root of the smallest square not below n.
inline std::uint64_t RootAtOrAbove(std::uint64_t n) noexcept {
  const std::uint64_t r = IntegerSqrt(n);
  return r * r < n ? r + 1 : r;
}

// The smallest square above n (for a square, the next one).
inline std::uint64_t SquareAbove(std::uint64_t n) noexcept {
  const std::uint64_t r = IntegerSqrt(n) + 1;
  return r * r;
}

// The root whose square lies nearest to n; the lower one of a tie.
inline std::uint64_t NearestRoot(std::uint64_t n) noexcept {
  const std::uint64_t r = IntegerSqrt(n);
  const std::uint64_t up = r + 1;
  return up * up - n < n - r * r ? up : r;
}

}  // namespace velk
