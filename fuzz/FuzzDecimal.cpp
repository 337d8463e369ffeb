// Decimal arithmetic against an exact rational oracle: every result must be
// the exact value when it fits, else the exact value rounded half-even at the
// largest scale (0..28) whose magnitude stays within 2^96 - 1, else overflow.
#include <boost/multiprecision/cpp_int.hpp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "number/Decimal.h"
#include "number/NumericError.h"

namespace {

using boost::multiprecision::cpp_int;
using boost::multiprecision::cpp_rational;
using velk::Decimal;
using velk::NumericError;
using velk::NumericErrorKind;

const cpp_int kMax = (cpp_int(1) << 96) - 1;

cpp_int Pow10(int n) {
  cpp_int r = 1;
  for (int i = 0; i < n; ++i) r *= 10;
  return r;
}

cpp_rational ToRational(Decimal d) {
  cpp_int mag = 0;
  Decimal::u128 m = d.Magnitude();
  mag = static_cast<std::uint64_t>(m >> 64);
  mag <<= 64;
  mag += static_cast<std::uint64_t>(m);
  cpp_rational r(mag, Pow10(d.Scale()));
  return d.IsNegative() ? cpp_rational(-r) : r;
}

// round-half-even of a non-negative rational to an integer
cpp_int RoundHalfEven(const cpp_rational& x) {
  cpp_int num = numerator(x), den = denominator(x);
  cpp_int q = num / den, r = num % den;
  cpp_int twice = 2 * r;
  if (twice > den || (twice == den && (q & 1) != 0)) ++q;
  return q;
}

// The value the contract allows, or nullopt for overflow.
std::optional<cpp_rational> Expected(const cpp_rational& exact) {
  cpp_rational mag = exact < 0 ? cpp_rational(-exact) : exact;
  for (int scale = Decimal::kMaxScale; scale >= 0; --scale) {
    cpp_int scaled = RoundHalfEven(mag * Pow10(scale));
    if (scaled <= kMax) {
      cpp_rational r(scaled, Pow10(scale));
      return exact < 0 ? cpp_rational(-r) : r;
    }
  }
  return std::nullopt;
}

Decimal Take(const std::uint8_t*& data, std::size_t& size) {
  std::uint8_t buf[14] = {};
  std::size_t n = size < sizeof buf ? size : sizeof buf;
  std::memcpy(buf, data, n);
  data += n;
  size -= n;
  std::uint64_t lo;
  std::uint32_t hi;
  std::memcpy(&lo, buf, 8);
  std::memcpy(&hi, buf + 8, 4);
  // Bias toward short operands so that exact and overflow cases both come up.
  int width = buf[13] % 4;
  if (width == 0) hi = 0, lo &= 0xFFFFFFFFull;
  if (width == 1) hi = 0;
  Decimal::u128 mag = (Decimal::u128{hi} << 64) | lo;
  return Decimal::FromParts(mag, buf[12] % 29, (buf[13] & 0x80) != 0);
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::uint8_t op = data[0] % 4;
  ++data;
  --size;
  Decimal a = Take(data, size);
  Decimal b = Take(data, size);
  cpp_rational ra = ToRational(a), rb = ToRational(b);

  // Comparison and Floor are always exact.
  Check(((a <=> b) < 0) == (ra < rb));
  Check((a == b) == (ra == rb));
  {
    cpp_int num = numerator(ra), den = denominator(ra);
    cpp_int fl = num / den;
    if (num < 0 && fl * den != num) --fl;
    Check(ToRational(a.Floor()) == cpp_rational(fl));
  }

  std::optional<cpp_rational> want;
  bool divByZero = false;
  switch (op) {
    case 0: want = Expected(ra + rb); break;
    case 1: want = Expected(ra - rb); break;
    case 2: want = Expected(ra * rb); break;
    default:
      if (rb == 0) divByZero = true;
      else want = Expected(ra / rb);
  }
  try {
    Decimal got = op == 0 ? a + b : op == 1 ? a - b : op == 2 ? a * b : a / b;
    Check(!divByZero && want.has_value());
    Check(ToRational(got) == *want);
  } catch (const NumericError& e) {
    if (divByZero) {
      Check(e.Kind() == NumericErrorKind::kDivisionByZero);
    } else {
      Check(!want.has_value() && e.Kind() == NumericErrorKind::kOverflow);
    }
  }
  return 0;
}
