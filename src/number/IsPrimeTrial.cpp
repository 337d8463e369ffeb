#include "number/IsPrimeTrial.h"

#include <cmath>
#include <cstdint>

#include "number/NumberLimits.h"
#include "number/Quotient.h"

namespace velk {

namespace {

using u64 = std::uint64_t;

// Whether some i in [2, limit] divides the odd number n. Even divisors can't,
// so 3, 5 and then the numbers prime to 30 are tried; whether any divisor
// exists is all the answer depends on, so skipping the others changes nothing.
template <typename DividesFn>
bool HasDivisorUpTo(u64 limit, DividesFn divides) {
  if (limit >= 3 && divides(3)) return true;
  if (limit >= 5 && divides(5)) return true;
  static constexpr u64 kOffsets[8] = {7, 11, 13, 17, 19, 23, 29, 31};
  for (u64 base = 0;; base += 30) {
    for (const u64 offset : kOffsets) {
      const u64 i = base + offset;
      if (i > limit) return false;
      if (divides(i)) return true;
    }
  }
}

bool HasDivisor(u64 n, u64 limit) {
  if (n <= 0xFFFFFFFFu) {
    const auto n32 = static_cast<std::uint32_t>(n);
    return HasDivisorUpTo(limit, [n32](u64 i) { return n32 % static_cast<std::uint32_t>(i) == 0; });
  }
  if (n < kExactIntegerLimit) {
    // The double quotient is within one of the true one (n and i are exact,
    // the division is correctly rounded); the remainder is then corrected.
    const double nd = static_cast<double>(n);
    return HasDivisorUpTo(limit, [n, nd](u64 i) {
      const auto q = static_cast<u64>(nd / static_cast<double>(i));
      auto r = static_cast<std::int64_t>(n - q * i);
      const auto si = static_cast<std::int64_t>(i);
      if (r < 0) r += si;
      if (r >= si) r -= si;
      return r == 0;
    });
  }
  return HasDivisorUpTo(limit, [n](u64 i) { return n % i == 0; });
}

}  // namespace

bool IsPrimeTrial(Number n) {
  const Number two = Number::Int16(2);
  if (n == two) return true;
  const Decimal value = AsDecimal(n);
  if (FracPart(Number::Dec(value), two).IsZero()) return false;
  const double limit = SquareRoot(n);
  u64 integral = 0;
  if (!value.TryToUint64(&integral)) return IsPrimeTrialPlain(n);
  // Every divisor tried divides AsDecimal(n); for an integral dividend of
  // 20 digits or fewer the decimal quotient has a zero fraction exactly when
  // the division leaves no remainder, so machine integers give the same test.
  u64 last = limit >= 18446744073709551615.0 ? ~u64{0} : static_cast<u64>(limit);
  if (last > integral) last = integral;  // nothing above n divides it
  return !HasDivisor(integral, last);
}

bool IsPrimeTrialPlain(Number n) {
  const Number two = Number::Int16(2);
  if (n == two) return true;
  if (FracPart(n, two).IsZero()) return false;
  const double limit = SquareRoot(n);
  for (double i = 2; i <= limit; i += 1) {
    if (FracPart(n, Number::Double(i)).IsZero()) return false;
  }
  return true;
}

}  // namespace velk
