// WideUint: a fixed-width unsigned integer of six 64-bit limbs (384 bits),
// the scratch space of Decimal arithmetic. Aligned sums, full products and
// scaled dividends of 96-bit magnitudes never pass 2^290, so nothing here
// can overflow; no allocation.
#pragma once

#include <cstdint>

namespace velk {

class WideUint {
 public:
  using u64 = std::uint64_t;
  using u128 = unsigned __int128;
  static constexpr int kLimbs = 6;

  constexpr WideUint() noexcept = default;
  constexpr explicit WideUint(u128 value) noexcept {
    limb_[0] = static_cast<u64>(value);
    limb_[1] = static_cast<u64>(value >> 64);
  }

  bool IsZero() const noexcept;
  bool FitsU128() const noexcept;
  u128 Low128() const noexcept { return (u128{limb_[1]} << 64) | limb_[0]; }
  bool IsOdd() const noexcept { return (limb_[0] & 1) != 0; }
  int BitLength() const noexcept;

  void MulSmall(u64 factor) noexcept;
  void MulPow10(int exponent) noexcept;
  void AddSmall(u64 addend) noexcept;
  // Divides in place, returns the remainder. divisor must be non-zero.
  u64 DivSmall(u64 divisor) noexcept;

  void Add(const WideUint& other) noexcept;
  void Sub(const WideUint& other) noexcept;  // requires *this >= other
  void ShiftLeft1() noexcept;

  static WideUint Mul(u128 a, u128 b) noexcept;  // full product of two values below 2^128
  // quotient = a / b, remainder = a % b; b must be non-zero.
  static void DivMod(const WideUint& a, const WideUint& b, WideUint* quotient,
                     WideUint* remainder) noexcept;
  static int Compare(const WideUint& a, const WideUint& b) noexcept;

  friend WideUint operator+(WideUint a, const WideUint& b) noexcept {
    a.Add(b);
    return a;
  }
  // Requires a >= b.
  friend WideUint operator-(WideUint a, const WideUint& b) noexcept {
    a.Sub(b);
    return a;
  }
  friend bool operator<(const WideUint& a, const WideUint& b) noexcept { return Compare(a, b) < 0; }

 private:
  u64 limb_[kLimbs] = {};  // least significant first
};

}  // namespace velk
