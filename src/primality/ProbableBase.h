// ProbableBase: the base of one trial of the randomised test, from the
// generator's 24 random bits.
//
// ProbableBasePlain is the literal formula in the number model: with the
// single r = bits * 2^-24, a = |Floor((n - 1) * r)| + 1 (a decimal product,
// r entering by the 7-digit rule), then, for n > 2^31, a = a^2 (a double)
// when that square is below d. ProbableBase gives the same value with
// machine integers for whole n from 2 to 2^53 - 1 (see the .cpp for why it
// is exact there).
#pragma once

#include <cstdint>

#include "number/Decimal.h"
#include "number/Number.h"
#include "number/NumberLimits.h"

namespace velk {

// The bits come from the generator as a 24-bit integer.
inline constexpr std::uint32_t kProbableBitsLimit = std::uint32_t{1} << 24;
// The integer route covers n below this.
inline constexpr std::uint64_t kProbableBaseLimit = kExactIntegerLimit;

// The single in [0, 1) that the bits stand for: exact, as 24 bits fit a
// float's mantissa.
constexpr float SingleFromBits(std::uint32_t bits) {
  return static_cast<float>(bits) * 0x1p-24f;
}

// n: the decimal under test; d: the odd part of n - 1. Returns a decimal
// (no square taken) or a double (the square). Throws what the number model
// throws.
Number ProbableBasePlain(Decimal n, Decimal d, std::uint32_t bits);

// For 2 <= n < 2^53, 1 <= d <= 2^53 - 3 and bits < 2^24: the whole value
// of AsDecimal(ProbableBasePlain(n, d, bits)); from 1 to n - 1 when d < n.
std::uint64_t ProbableBase(std::uint64_t n, std::uint64_t d, std::uint32_t bits);

}  // namespace velk
