// The leading decimal digits of a double, rounded correctly from its binary
// value. Shared by the 15- and 7-digit conversions to Decimal and by the
// text forms, so both always agree on the digits.
#pragma once

#include <cstdint>

namespace velk {

struct RoundedDigits {
  std::uint64_t digits = 0;  // exactly `count` digits: 10^(count-1) <= digits < 10^count
  int exponent = 0;          // power of ten of the first digit
};

// |value| (finite, non-zero) rounded to nearest at `count` significant digits,
// 1 <= count <= 17. Exact ties go to the even digit, as the C library's
// printf does. |value| ~= digits * 10^(exponent - count + 1).
RoundedDigits RoundToDigits(double value, int count) noexcept;

// The same through std::to_chars; the fast path falls back to it and tests
// compare against it.
RoundedDigits RoundToDigitsPlain(double value, int count) noexcept;

}  // namespace velk
