// Powers of ten as 128-bit integers, 10^0 .. 10^38, built at compile time:
// the decimal code scales magnitudes by them on every operation.
#pragma once

namespace velk {

using PowerOfTenU128 = unsigned __int128;

constexpr PowerOfTenU128 Pow10U128(int k) noexcept {
  PowerOfTenU128 r = 1;
  for (int i = 0; i < k; ++i) r *= 10;
  return r;
}

struct Pow10Table {
  PowerOfTenU128 value[39];
  constexpr Pow10Table() : value() {
    for (int i = 0; i < 39; ++i) value[i] = Pow10U128(i);
  }
};

inline constexpr Pow10Table kPow10;

}  // namespace velk
