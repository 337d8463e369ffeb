#include "primality/ProbableBase.h"

#include "number/PowersOfTen.h"

namespace velk {
namespace {

using u128 = unsigned __int128;

// The largest double whose 15-digit decimal surely fits the 96-bit magnitude.
constexpr double kLargestComparableSquare = 7.9228162514264e28;

// The largest a whose square stays below 2^53 (94906266^2 is above it).
constexpr std::uint64_t kLargestExactRoot = 94906265;

constexpr std::uint64_t kTwoTo31 = std::uint64_t{1} << 31;

// 10^-e as doubles (nearest), for e = 0 .. 14.
constexpr double kTenToMinus[15] = {1e0,  1e-1, 1e-2,  1e-3,  1e-4,  1e-5,  1e-6, 1e-7,
                                    1e-8, 1e-9, 1e-10, 1e-11, 1e-12, 1e-13, 1e-14};

}  // namespace

Number ProbableBasePlain(Decimal n, Decimal d, std::uint32_t bits) {
  const Decimal nMinusOne = n - Decimal::FromInt(1);
  const float r = SingleFromBits(bits);
  Number a = Abs(Floor(Number::Dec(nMinusOne) * Number::Single(r))) + Number::Int16(1);
  if (Number::Dec(n) > Number::Double(2147483648.0)) {
    const double square = Power(a, Number::Int16(2));
    // A square beyond the decimal range is plainly not below d; comparing
    // it would fail to convert and lose the number (for n above ~2.8 * 10^14
    // most bases square beyond it).
    if (square <= kLargestComparableSquare && Number::Double(square) < Number::Dec(d)) {
      a = Number::Double(square);
    }
  }
  return a;
}

// Why the integers give the literal value for 2 <= n < 2^53:
//
// 1. r = bits * 2^-24 is exact. AsDecimal(r) keeps 7 significant digits,
//    correctly rounded with ties to even: r7 = M * 10^-e where e makes
//    10^6 <= r * 10^e < 10^7 and M is r * 10^e rounded (M may reach 10^7,
//    the same value one digit shorter). From 2^-24 <= r < 1 follows
//    7 <= e <= 14, and r * 10^e = bits * 10^e / 2^24 is a 24-bit shift of
//    an integer below 10^7 * 2^24 < 2^48, so M and the tie come out exactly.
// 2. (n - 1) * r7: the magnitude (n - 1) * M < 2^53 * 10^7 < 2^77 fits 96
//    bits and the scale e <= 14 fits 28, so the decimal product is exact.
//    Floor is floor((n - 1) * M / 10^e) >= 0, Abs changes nothing and the
//    + 1 is exact. As r <= 1 - 2^-24 rounds to at most 0.9999999, a lies in
//    1 .. n - 1.
// 3. n > 2^31 compares n with an exact double. a < 2^53 is an exact double
//    and pow (glibc's) is within an ulp of a^2: for a <= kLargestExactRoot
//    it is a^2 itself, otherwise at least 2^53, whose 15-digit decimal is
//    at least 9007199254740990, above every d up to 2^53 - 3 (the odd part
//    of n - 1 is at most that). So only a^2 < 2^53 can be taken, and a^2 is
//    then exact in 64 bits. Its 15-digit decimal R is a^2 below 10^15,
//    else a^2 rounded at the tens with ties to even. The comparison is
//    R < d, and when it holds the base's text is formed from AsDecimal of
//    the double a^2, which is R again.
std::uint64_t ProbableBase(std::uint64_t n, std::uint64_t d, std::uint32_t bits) {
  std::uint64_t a = 1;
  if (bits != 0) {
    constexpr std::uint64_t kSevenDigits = std::uint64_t{1000000} << 24;  // 10^6 * 2^24
    int e = 7;
    std::uint64_t scaled = std::uint64_t{bits} * 10000000;
    while (scaled < kSevenDigits) {
      scaled *= 10;
      ++e;
    }
    std::uint64_t m = scaled >> 24;
    const auto rest = static_cast<std::uint32_t>(scaled & 0xFFFFFF);
    constexpr std::uint32_t kHalf = std::uint32_t{1} << 23;
    if (rest > kHalf || (rest == kHalf && (m & 1) != 0)) ++m;
    // floor((n - 1) * m / 10^e): a double estimate, within a few units,
    // then made exact by the products around it (no division at all).
    const u128 product = u128{n - 1} * m;
    const auto power = static_cast<std::uint64_t>(kPow10.value[e]);
    auto q = static_cast<std::uint64_t>(static_cast<double>(n - 1) * static_cast<double>(m) *
                                        kTenToMinus[e]);
    while (u128{q} * power > product) --q;
    while (u128{q + 1} * power <= product) ++q;
    a = q + 1;
  }
  if (n > kTwoTo31 && a <= kLargestExactRoot) {
    const std::uint64_t square = a * a;
    std::uint64_t rounded = square;
    if (square >= static_cast<std::uint64_t>(kPow10.value[15])) {
      std::uint64_t tens = square / 10;
      const std::uint64_t unit = square % 10;
      if (unit > 5 || (unit == 5 && (tens & 1) != 0)) ++tens;
      rounded = tens * 10;
    }
    if (rounded < d) a = rounded;
  }
  return a;
}

}  // namespace velk
