// Powers of ten, 10^0 .. 10^38, built at compile time: the one table the
// number code scales magnitudes and writes digits by. kPow10Double holds the
// powers a double represents exactly (up to 10^22), converted from it.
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

struct Pow10DoubleTable {
  double value[23];
  constexpr Pow10DoubleTable() : value() {
    for (int i = 0; i < 23; ++i) value[i] = static_cast<double>(kPow10.value[i]);
  }
};

inline constexpr Pow10DoubleTable kPow10Double;

}  // namespace velk
