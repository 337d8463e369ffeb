#include "number/DoubleDigits.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "number/PowersOfTen.h"

namespace velk {

namespace {

using u64 = std::uint64_t;
using u128 = unsigned __int128;

// Bits needed for 10^k, rounded up (log2(10) < 3.33).
constexpr int Pow10Bits(int k) noexcept {
  return (k * 3322 + 999) / 1000 + 1;
}

// round(m * 2^e2 / 10^p) to nearest, ties to even, when every intermediate
// fits 128 bits; false otherwise.
bool ScaleExact(u64 m, int e2, int p, u64* out) noexcept {
  const int shiftLeft = e2 > 0 ? e2 : 0;
  const int shiftRight = e2 < 0 ? -e2 : 0;
  const int mulTen = p < 0 ? -p : 0;
  const int divTen = p > 0 ? p : 0;
  if (mulTen > 38 || divTen > 38) return false;
  if (53 + shiftLeft + Pow10Bits(mulTen) > 127) return false;
  if (shiftRight + Pow10Bits(divTen) > 126) return false;
  const u128 n = (u128{m} << shiftLeft) * kPow10.value[mulTen];
  u128 q;
  u128 rem;
  u128 den;
  if (divTen == 0) {
    if (shiftRight == 0) {
      q = n;
      rem = 0;
      den = 1;
    } else {
      q = n >> shiftRight;
      rem = n & ((u128{1} << shiftRight) - 1);
      den = u128{1} << shiftRight;
    }
  } else {
    den = kPow10.value[divTen] << shiftRight;
    q = n / den;
    rem = n % den;
  }
  const u128 twice = rem << 1;
  if (twice > den || (twice == den && (q & 1) != 0)) ++q;
  if (q > ~u64{0}) return false;
  *out = static_cast<u64>(q);
  return true;
}

}  // namespace

RoundedDigits RoundToDigits(double value, int count) noexcept {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  const int field = static_cast<int>((bits >> 52) & 0x7FF);
  const u64 fraction = bits & ((u64{1} << 52) - 1);
  // |value| = m * 2^e2 exactly; subnormals have no hidden bit.
  const u64 m = field == 0 ? fraction : (fraction | (u64{1} << 52));
  const int e2 = field == 0 ? -1074 : field - 1075;
  const int bexp = e2 + (64 - __builtin_clzll(m));  // |value| in [2^(bexp-1), 2^bexp)
  const u64 low = static_cast<u64>(kPow10.value[count - 1]);
  const u64 high = static_cast<u64>(kPow10.value[count]);
  if (e2 >= 0 ? bexp <= 64 && (m << e2) < high : (e2 > -53 && (m & ((u64{1} << -e2) - 1)) == 0)) {
    // A whole number of at most `count` digits: nothing to round.
    const u64 whole = e2 >= 0 ? m << e2 : m >> -e2;
    if (whole < high) {
      int digits = 1;
      while (digits < 20 && whole >= static_cast<u64>(kPow10.value[digits])) ++digits;
      return RoundedDigits{whole * static_cast<u64>(kPow10.value[count - digits]), digits - 1};
    }
  }
  // First guess of the decimal exponent from the binary one, at most two
  // below the true one; the loop corrects it.
  int exponent = ((bexp - 1) * 78913) >> 18;
  for (int attempt = 0; attempt < 4; ++attempt) {
    u64 q = 0;
    if (!ScaleExact(m, e2, exponent - count + 1, &q)) break;
    if (q >= high) {
      ++exponent;
    } else if (q < low) {
      --exponent;
    } else {
      return RoundedDigits{q, exponent};
    }
  }
  return RoundToDigitsPlain(value, count);
}

RoundedDigits RoundToDigitsPlain(double value, int count) noexcept {
  // "%.Ne" of glibc is correctly rounded (ties to even). The decimal point
  // may follow the locale, so only digits and the exponent are read.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", count - 1, std::fabs(value));
  RoundedDigits r;
  const char* p = buf;
  for (; *p != '\0' && *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9') r.digits = r.digits * 10 + static_cast<u64>(*p - '0');
  }
  if (*p == 'e') r.exponent = static_cast<int>(std::strtol(p + 1, nullptr, 10));
  return r;
}

}  // namespace velk
