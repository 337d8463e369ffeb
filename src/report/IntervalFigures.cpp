#include "report/IntervalFigures.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "number/Div128By64.h"
#include "number/NumberLimits.h"
#include "number/PowersOfTen.h"

// What the literal step computes for an interval opened at the double a and
// closed at the integer n, of length len = n - a (a double) with c primes
// (IntervalValuesPlain, in the number model's kinds):
//   upper = n / Dec15(ln n)        a decimal division
//   lower = a / ln a               doubles
//   K     = Floor(upper - Dec15(lower))
//   Prime Ratio = 100 * (c / len)  doubles
//   Log Ratio   = 100 * (K / Dec15(len)), a decimal; Difference = c - K
// where Dec15 is the conversion of a double to a decimal (its 15 significant
// digits, correctly rounded: FifteenDigitsOf). The figures below are the
// same values, reached with integers, and each step says why it gives what
// the decimals give.
namespace velk {
namespace {

using u64 = std::uint64_t;
using u128 = unsigned __int128;

}  // namespace

bool FifteenDigitsOf(double x, ScaledDigits* out) noexcept {
  if (!(x >= 1 && x < kDigitsLimit)) return false;
  u64 bits = 0;
  std::memcpy(&bits, &x, sizeof bits);
  // x = m * 2^(binary - 52), in [2^binary, 2^(binary + 1)), binary 0..49.
  const int binary = static_cast<int>(bits >> 52) - 1023;
  const u64 m = (bits & ((u64{1} << 52) - 1)) | (u64{1} << 52);
  // The first digit's exponent: floor(binary * log10 2) (78913 / 2^18 is
  // within 8e-7 of log10 2, and binary * log10 2 lies at least 0.01 above
  // an integer for every binary from 1 to 49) or one more, which x against
  // the next power of ten (a double exactly) tells.
  int exponent = (binary * 78913) >> 18;
  if (x >= kPow10Double.value[exponent + 1]) ++exponent;
  // x * 10^(14 - exponent), in [10^14, 10^15), rounded to nearest, ties to
  // even: m * 10^(14 - exponent) < 2^53 * 10^14 < 2^100, over 2^shift with
  // shift = 52 - binary in 3..52.
  const int shift = 52 - binary;
  const u128 scaled = static_cast<u128>(m) * static_cast<u64>(kPow10.value[14 - exponent]);
  auto digits = static_cast<u64>(scaled >> shift);
  const u128 rest = scaled & ((u128{1} << shift) - 1);
  const u128 half = u128{1} << (shift - 1);
  if (rest > half || (rest == half && (digits & 1) != 0)) ++digits;
  if (digits == static_cast<u64>(kPow10.value[15])) {
    // Rounded up to the next power of ten: its first digit and 14 zeros.
    digits = static_cast<u64>(kPow10.value[14]);
    ++exponent;
  }
  if (exponent > 14) return false;  // x rounds to 10^15
  *out = ScaledDigits{digits, 14 - exponent};
  return true;
}

namespace {

// The count as a whole number from 0 below 10^15, and its double (what
// the literal step divides). False for any other count.
bool CountOf(Number count, u64* whole, double* asDouble) noexcept {
  switch (count.kind()) {
    case Number::Kind::kInt16:
    case Number::Kind::kInt32:
      if (count.IntValue() < 0) return false;
      *whole = static_cast<u64>(count.IntValue());
      *asDouble = static_cast<double>(count.IntValue());
      return true;
    case Number::Kind::kDouble: {
      const double c = count.DoubleValue();
      if (!(c >= 0 && c < kDigitsLimit) || std::floor(c) != c) return false;
      *whole = static_cast<u64>(c);
      *asDouble = c;
      return true;
    }
    default:
      return false;
  }
}

// The operands of the figures: the opening a, the closing square n (its
// double `value`), the length len and the count c; false where the
// figures do not hold (the literal step's values are then taken).
struct Operands {
  double a = 0;
  std::int64_t n = 0;
  double value = 0;
  double len = 0;
  u64 c = 0;
  double cd = 0;
};

bool OperandsOf(Number lastSquare, Number primeCount, double value, Decimal nd,
                Operands* op) noexcept {
  // The opening: an integral double from 2 up (ln a > 0, so lower is finite).
  if (lastSquare.kind() != Number::Kind::kDouble) return false;
  const double a = lastSquare.DoubleValue();
  if (!(a >= 2 && a < kExactIntegerLimit) || std::floor(a) != a) return false;
  // The closing square: the counter's integer, its double exact below 2^53
  // (so ln n is the ln of the same double the literal step converts), not
  // 4, whose Log Count the step sets to 1 (and n > a >= 2 rules out 1).
  std::int64_t n = 0;
  if (!nd.TryToInt64(&n) || n == 4 || !(value > a && value < kExactIntegerLimit) ||
      static_cast<double>(n) != value) {
    return false;
  }
  // The length: a difference of two integers below 2^53, so the double is
  // exact; below 10^15 Dec15(len) is len itself and its text its digits.
  const double len = value - a;
  if (!(len < kDigitsLimit)) return false;
  op->a = a;
  op->n = n;
  op->value = value;
  op->len = len;
  return CountOf(primeCount, &op->c, &op->cd);
}

// K = Floor(upper - Dec15(lower)) of the operands, from integers; nullopt
// where the literal step's decimals might round to another floor.
std::optional<std::int64_t> LogCountOf(const Operands& op) noexcept {
  const double a = op.a;
  const std::int64_t n = op.n;
  const double value = op.value;
  // Dec15(ln n) = M / 10^k (ln n > ln 3 > 1) and Dec15(lower) = P / 10^j
  // (lower = a / ln a >= e for every a > 1).
  ScaledDigits logN;
  ScaledDigits lower;
  if (!FifteenDigitsOf(std::log(value), &logN) || !FifteenDigitsOf(a / std::log(a), &lower)) {
    return std::nullopt;
  }
  const u64 m = logN.digits;  // M
  const u64 tenJ = static_cast<u64>(kPow10.value[lower.scale]);

  // The exact difference upper* - Dec15(lower), with upper* = n * 10^k / M
  // the unrounded quotient: n * 10^k < 2^53 * 10^14 < 2^100 fits, and so does
  // its quotient q0 (about n / ln n, below 2^53).
  u64 r0 = 0;
  const auto q0 = static_cast<std::int64_t>(
      DivU128ByU64(static_cast<u128>(n) * kPow10.value[logN.scale], m, &r0));
  const std::int64_t p0 = static_cast<std::int64_t>(lower.digits / tenJ);
  const u64 pf = lower.digits % tenJ;
  // upper* - Dec15(lower) = (q0 - p0) + (r0 / M - pf / 10^j), the bracket in
  // (-1, 1), and equal to t / W with t = r0 * 10^j - pf * M, W = M * 10^j
  // (each product below 10^15 * 10^14 < 2^97). Its floor is q0 - p0, less
  // one when t < 0.
  const u128 left = static_cast<u128>(r0) * tenJ;
  const u128 right = static_cast<u128>(pf) * m;
  const u128 whole = static_cast<u128>(m) * tenJ;
  const bool below = left < right;
  const u128 apart = below ? right - left : left - right;  // |t| < W
  // The literal step rounds twice before its Floor: upper, below 10^15 and
  // so kept to at least 13 decimal places of a 96-bit magnitude (at most
  // 5e-14 off), and the difference, below 10^15 as well (at most 5e-14
  // more). Its value is then within 1e-13 of the exact one, and has the
  // same floor whenever the exact one lies further than that from an
  // integer. The figures are taken only beyond 2^-33 (about 1.2e-10):
  // the distance t / W to the nearest integer, min(|t|, W - |t|) / W,
  // must exceed floor(W / 2^33) / W.
  const u128 nearest = apart < whole - apart ? apart : whole - apart;
  if (nearest <= (whole >> 33)) return std::nullopt;
  return q0 - p0 - (below ? 1 : 0);
}

// The Log Ratio's hundredths of K over the length.
u64 LogRatioHundredthsOf(std::int64_t logCount, u64 length) noexcept {
  // The Log Ratio's text rounds 100 * K / len half away from zero at the
  // hundredths: h = floor((20000 K + len) / (2 len)). The decimals round
  // K / len to 28 places and the product by 100 to at least 26 (it is below
  // 100), together at most 1e-26 off. Another value lies at least
  // 1 / (200 len) > 5e-18 from every half-hundredth (20000 K - (2m + 1) len
  // is a non-zero integer), so it rounds the same; an exact half has at most
  // five decimal places (K / len = (2m + 1) / 20000), so the decimals hold
  // it exactly and round it up, as h does.
  u64 unused = 0;
  return static_cast<u64>(
      DivU128ByU64(static_cast<u128>(logCount) * 20000 + length, 2 * length, &unused));
}

}  // namespace

std::optional<ReportFigures> IntervalFigures(Number lastSquare, Number primeCount, double value,
                                             Decimal nd) noexcept {
  Operands op;
  if (!OperandsOf(lastSquare, primeCount, value, nd, &op)) return std::nullopt;
  const std::optional<std::int64_t> logCount = LogCountOf(op);
  const auto length = static_cast<u64>(op.len);
  if (!logCount || *logCount < 0 || static_cast<u64>(*logCount) >= length) return std::nullopt;

  ReportFigures f;
  f.PerfectSquare = static_cast<u64>(op.n);
  f.IntervalCount = length;
  f.PrimeCount = op.c;
  f.PrimeRatio = 100.0 * (op.cd / op.len);  // the literal step's two double operations
  f.LogCount = *logCount;
  f.LogRatioHundredths = LogRatioHundredthsOf(*logCount, length);
  // c and K are below 10^15: Dec15(c) is c, the decimal difference exact.
  f.Difference = static_cast<std::int64_t>(op.c) - *logCount;
  f.Opened = op.a;
  return f;
}

}  // namespace velk
