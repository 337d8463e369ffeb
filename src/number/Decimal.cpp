#include "number/Decimal.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "number/Div128By64.h"
#include "number/DoubleDigits.h"
#include "number/NumberLimits.h"
#include "number/NumericError.h"
#include "number/PowersOfTen.h"
#include "number/WideUint.h"
#include "number/WriteDigits.h"

namespace velk {

namespace {

using u64 = std::uint64_t;
using u128 = Decimal::u128;

// ~0 / 10^k: the largest value that can be scaled by 10^k in 128 bits.
struct MulLimitTable {
  u128 value[39];
  constexpr MulLimitTable() : value() {
    for (int i = 0; i < 39; ++i) value[i] = ~u128{0} / Pow10U128(i);
  }
};
constexpr MulLimitTable kMulLimit;

// Number of decimal digits of x (0 for 0).
int DigitCount(u128 x) noexcept {
  int n = 0;
  while (n < 39 && x >= kPow10.value[n]) ++n;
  return n;
}

// The decimal places a quotient with this integer part keeps: as many as
// fit 29 significant digits, at most 28.
int PlacesThatFit(u128 whole) {
  if (whole == 0) return Decimal::kMaxScale;  // below 1: 28 places always fit
  const int digits = DigitCount(whole);
  if (digits > 29) ThrowOverflow("Decimal overflow");
  return 29 - digits < Decimal::kMaxScale ? 29 - digits : Decimal::kMaxScale;
}

// value / 10^k rounded to nearest, ties to even; `sticky` says that non-zero
// digits below `value` were already dropped.
WideUint RoundDivPow10(WideUint value, int k, bool sticky) noexcept {
  if (k <= 0) return value;
  int rest = k - 1;
  while (rest > 0 && !value.IsZero()) {
    const int step = rest < 19 ? rest : 19;
    sticky |= value.DivSmall(static_cast<u64>(kPow10.value[step])) != 0;
    rest -= step;
  }
  if (rest > 0) return value;  // nothing but zeros left: the result is 0
  const u64 last = value.DivSmall(10);
  if (last > 5 || (last == 5 && (sticky || value.IsOdd()))) value.AddSmall(1);
  return value;
}

}  // namespace

// The exact value `magnitude` / 10^scale brought into range: rounded to the
// largest scale (at most 28) at which the magnitude fits 96 bits.
Decimal Decimal::Reduce(const WideUint& magnitude, int scale, bool negative, bool sticky) {
  int k = scale > kMaxScale ? scale - kMaxScale : 0;
  const int bits = magnitude.BitLength();
  if (bits > 96) {
    // 10^k <= 2^(bits - 97) keeps the guess from overshooting.
    const int guess = static_cast<int>((bits - 97) * 0.30102999566398120);
    if (guess > k) k = guess;
  }
  for (;;) {
    if (k > scale) ThrowOverflow("Decimal overflow");
    const WideUint q = RoundDivPow10(magnitude, k, sticky);
    if (q.FitsU128() && q.Low128() <= kMaxMagnitude) {
      return Make(q.Low128(), scale - k, negative);
    }
    ++k;
  }
}

Decimal Decimal::FromInt(std::int64_t value) noexcept {
  const bool negative = value < 0;
  const u64 mag = negative ? 0 - static_cast<u64>(value) : static_cast<u64>(value);
  return Make(mag, 0, negative);
}

Decimal Decimal::FromParts(u128 magnitude, int scale, bool negative) {
  if (scale < 0 || scale > kMaxScale) ThrowInvalidArgument("Decimal scale outside 0..28");
  if (magnitude > kMaxMagnitude) ThrowOverflow("Decimal overflow");
  return Make(magnitude, scale, negative);
}

Decimal Decimal::Parse(std::string_view text) {
  std::size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  // Up to kKeep significant digits are kept exactly; the digits after them
  // only matter as "something non-zero was dropped".
  constexpr int kKeep = 60;
  constexpr int kMaxFractionKept = 120;  // beyond this everything rounds to 0 anyway
  WideUint acc;
  int kept = 0;
  int scale = 0;
  bool sticky = false;
  bool anyDigit = false;
  bool seenPoint = false;
  u64 chunk = 0;
  int chunkDigits = 0;
  auto flush = [&] {
    if (chunkDigits > 0) {
      acc.MulPow10(chunkDigits);
      acc.AddSmall(chunk);
      chunk = 0;
      chunkDigits = 0;
    }
  };
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c == '.') {
      if (seenPoint) ThrowInvalidArgument("not a decimal text");
      seenPoint = true;
      continue;
    }
    if (c < '0' || c > '9') ThrowInvalidArgument("not a decimal text");
    anyDigit = true;
    const int digit = c - '0';
    if (kept == 0 && digit == 0) {
      // A leading zero: it only moves the point.
      if (seenPoint && scale < kMaxFractionKept) ++scale;
      continue;
    }
    if (kept >= kKeep || (seenPoint && scale >= kMaxFractionKept)) {
      if (!seenPoint) ThrowOverflow("Decimal overflow");  // more than 60 integer digits
      sticky |= digit != 0;
      continue;
    }
    chunk = chunk * 10 + static_cast<u64>(digit);
    if (++chunkDigits == 18) flush();
    ++kept;
    if (seenPoint) ++scale;
  }
  if (!anyDigit) ThrowInvalidArgument("not a decimal text");
  flush();
  return Reduce(acc, scale, negative, sticky);
}

Decimal Decimal::FromDoubleDigits(double value, int digits) {
  if (std::isnan(value)) ThrowInvalidArgument("NaN has no decimal value");
  if (std::isinf(value)) ThrowOverflow("Decimal overflow");
  if (digits < 1 || digits > 17) ThrowInvalidArgument("significant digits outside 1..17");
  if (value == 0) return Decimal();
  const bool negative = value < 0;
  const RoundedDigits r = RoundToDigits(value, digits);
  const int p = r.exponent - digits + 1;  // value ~= r.digits * 10^p
  if (p >= 0) {
    if (p > 29 || u128{r.digits} > kMaxMagnitude / kPow10.value[p]) {
      ThrowOverflow("Decimal overflow");
    }
    return Make(u128{r.digits} * kPow10.value[p], 0, negative);
  }
  u64 mag = r.digits;
  int scale = -p;
  if (scale > kMaxScale) {
    // Reading the 15 digits back keeps at most 28 decimal places.
    mag = static_cast<u64>(RoundDivPow10(WideUint(u128{mag}), scale - kMaxScale, false).Low128());
    scale = kMaxScale;
  }
  while (scale > 0 && mag % 10 == 0) {
    mag /= 10;
    --scale;
  }
  if (mag == 0) scale = 0;
  return Make(mag, scale, negative);
}

namespace {

// mag % 10^scale for a 96-bit magnitude, with hardware divisions only.
u128 LowDigits(u128 mag, int scale) noexcept {
  if (mag <= ~u64{0} && scale <= 19) {
    return static_cast<u64>(mag) % static_cast<u64>(kPow10.value[scale]);
  }
  u64 low19 = 0;
  const u128 high =
      DivU128ByU64(mag, static_cast<u64>(kPow10.value[19 < scale ? 19 : scale]), &low19);
  if (scale <= 19) return low19;
  // high < 2^96 / 10^19 fits 64 bits.
  const u64 rest = static_cast<u64>(high) % static_cast<u64>(kPow10.value[scale - 19]);
  return u128{rest} * kPow10.value[19] + low19;
}

}  // namespace

bool Decimal::IsIntegral() const noexcept {
  return scale_ == 0 || LowDigits(Magnitude(), scale_) == 0;
}

Decimal Decimal::Fraction() const noexcept {
  if (scale_ == 0) return Decimal();
  const u128 low = LowDigits(Magnitude(), scale_);
  if (low == 0) return Decimal();
  // Below a negative value the floor lies one whole step further down.
  return Make(IsNegative() ? kPow10.value[scale_] - low : low, scale_, false);
}

Decimal::operator double() const noexcept {
  const u128 mag = Magnitude();
  double r;
  if (scale_ == 0) {
    r = static_cast<double>(mag);  // correctly rounded conversion
  } else if (mag < kExactIntegerLimit && scale_ <= 22) {
    // Both operands exact: one correctly rounded division.
    r = static_cast<double>(static_cast<u64>(mag)) / kPow10Double.value[scale_];
  } else {
    // from_chars is correctly rounded and ignores the locale.
    char text[64];
    char* end = WriteDigits(text, mag);
    *end++ = 'e';
    *end++ = '-';
    end = std::to_chars(end, text + sizeof text, static_cast<int>(scale_)).ptr;
    r = 0;
    std::from_chars(text, end, r);
  }
  return IsNegative() ? -r : r;
}

bool Decimal::TryToInt64(std::int64_t* out) const noexcept {
  if (!IsIntegral()) return false;
  const u128 v = Magnitude() / kPow10.value[scale_];
  if (IsNegative()) {
    if (v > u128{1} << 63) return false;
    *out = static_cast<std::int64_t>(0 - static_cast<u64>(v));
  } else {
    if (v >= u128{1} << 63) return false;
    *out = static_cast<std::int64_t>(v);
  }
  return true;
}

bool Decimal::TryToUint64(std::uint64_t* out) const noexcept {
  if (!IsIntegral()) return false;
  const u128 v = Magnitude() / kPow10.value[scale_];
  if (v > ~u64{0}) return false;
  if (IsNegative() && v != 0) return false;
  *out = static_cast<u64>(v);
  return true;
}

Decimal Decimal::Floor() const {
  if (scale_ == 0) return *this;
  const u128 mag = Magnitude();
  u128 q;
  bool hasFraction;
  if (mag <= ~u64{0} && scale_ <= 19) {
    const auto m = static_cast<u64>(mag);
    const auto p = static_cast<u64>(kPow10.value[scale_]);
    q = m / p;
    hasFraction = m % p != 0;
  } else {
    const u128 p = kPow10.value[scale_];
    q = mag / p;
    hasFraction = mag % p != 0;
  }
  if (IsNegative() && hasFraction) ++q;  // q < 2^96 / 10, so no overflow
  return Make(q, 0, IsNegative() && q != 0);
}

Decimal Decimal::Abs() const noexcept {
  Decimal r = *this;
  r.negative_ = 0;
  return r;
}

Decimal Decimal::Negated() const noexcept {
  Decimal r = *this;
  r.negative_ = (negative_ != 0 || IsZero()) ? 0 : 1;
  return r;
}

namespace {

// x and y with their signs added: a difference takes the sign of the
// larger magnitude. For u128 and WideUint alike.
template <class U>
struct SignedMagnitude {
  U magnitude;
  bool negative;
};

template <class U>
SignedMagnitude<U> AddMagnitudes(U x, bool nx, U y, bool ny) noexcept {
  if (nx == ny) return {x + y, nx};
  if (!(x < y)) return {x - y, nx};
  return {y - x, ny};
}

}  // namespace

Decimal Decimal::AddSigned(Decimal a, Decimal b, bool negateB) {
  const bool negA = a.IsNegative();
  const bool negB = b.IsNegative() != negateB;
  // x has the larger scale; y is brought up to it by 10^shift.
  const bool aFirst = a.scale_ >= b.scale_;
  const u128 mx = aFirst ? a.Magnitude() : b.Magnitude();
  const u128 my = aFirst ? b.Magnitude() : a.Magnitude();
  const bool nx = aFirst ? negA : negB;
  const bool ny = aFirst ? negB : negA;
  const int scale = aFirst ? a.scale_ : b.scale_;
  const int shift = aFirst ? a.scale_ - b.scale_ : b.scale_ - a.scale_;
  // y below 2^126 and x below 2^96: the sum cannot wrap 128 bits.
  if (my <= kMulLimit.value[shift] >> 2) {
    const auto r = AddMagnitudes<u128>(mx, nx, my * kPow10.value[shift], ny);
    if (r.magnitude <= kMaxMagnitude) return Make(r.magnitude, scale, r.negative);
    return Reduce(WideUint(r.magnitude), scale, r.negative, false);
  }
  WideUint y(my);
  y.MulPow10(shift);
  const auto r = AddMagnitudes<WideUint>(WideUint(mx), nx, y, ny);
  return Reduce(r.magnitude, scale, r.negative, false);
}

Decimal operator+(Decimal a, Decimal b) {
  return Decimal::AddSigned(a, b, false);
}
Decimal operator-(Decimal a, Decimal b) {
  return Decimal::AddSigned(a, b, true);
}

Decimal operator*(Decimal a, Decimal b) {
  const bool negative = a.IsNegative() != b.IsNegative();
  const int scale = a.scale_ + b.scale_;
  const u128 ma = a.Magnitude();
  const u128 mb = b.Magnitude();
  if (ma <= ~u64{0} && mb <= ~u64{0}) {
    const u128 p = ma * mb;
    if (p <= Decimal::kMaxMagnitude && scale <= Decimal::kMaxScale) {
      return Decimal::Make(p, scale, negative);
    }
    return Decimal::Reduce(WideUint(p), scale, negative, false);
  }
  return Decimal::Reduce(WideUint::Mul(ma, mb), scale, negative, false);
}

namespace {

// quotient and remainder of (ma * 10^t) / mb, or ma / (mb * 10^-t) for t < 0;
// `divisor` receives the divisor used.
void DivModScaled(u128 ma, u128 mb, int t, WideUint* quotient, WideUint* remainder,
                  WideUint* divisor) noexcept {
  if (t >= 0 && t <= 38 && ma <= kMulLimit.value[t]) {
    const u128 n = ma * kPow10.value[t];
    if (mb <= ~u64{0}) {
      u64 r = 0;
      *quotient = WideUint(DivU128ByU64(n, static_cast<u64>(mb), &r));
      *remainder = WideUint(u128{r});
    } else {
      *quotient = WideUint(n / mb);
      *remainder = WideUint(n % mb);
    }
    *divisor = WideUint(mb);
    return;
  }
  WideUint n(ma);
  WideUint d(mb);
  if (t >= 0) {
    n.MulPow10(t);
  } else {
    d.MulPow10(-t);
  }
  WideUint::DivMod(n, d, quotient, remainder);
  *divisor = d;
}

// Drops trailing zero digits while the scale allows.
void StripZeros(u128* mag, int* scale) noexcept {
  while (*mag > ~u64{0}) {
    if (*scale == 0 || *mag % 10 != 0) return;
    *mag /= 10;
    --*scale;
  }
  u64 m = static_cast<u64>(*mag);
  constexpr auto kTenToThe8 = static_cast<u64>(kPow10.value[8]);
  while (*scale >= 8 && m % kTenToThe8 == 0) {
    m /= kTenToThe8;
    *scale -= 8;
  }
  while (*scale > 0 && m % 10 == 0) {
    m /= 10;
    --*scale;
  }
  *mag = m;
}

// The common shapes (a divisor that fits 64 bits, once scaled) by long
// division in steps of up to 19 digits: a few hardware divisions. Same
// result as the general path; false when the operands don't fit it.
bool DivideNarrow(u128 ma, u128 mb, int e, u128* magnitude, int* scaleOut) {
  if (mb > ~u64{0}) return false;
  auto d = static_cast<u64>(mb);
  if (e < 0) {
    if (-e > 19 || d > ~u64{0} / static_cast<u64>(kPow10.value[-e])) return false;
    d *= static_cast<u64>(kPow10.value[-e]);
    e = 0;
  }
  if (e > 38 || ma > kMulLimit.value[e]) return false;
  u64 r = 0;
  const u128 whole = DivU128ByU64(ma * kPow10.value[e], d, &r);
  int scale = PlacesThatFit(whole);
  // Below 2^50 a divisor's reciprocal in double gives 15 digits at a time,
  // within one of the true digits, which the exact remainder corrects;
  // larger divisors take 19 digits per hardware division.
  const bool viaDouble = d < (u64{1} << 50);
  const double inverse = viaDouble ? 1.0 / static_cast<double>(d) : 0.0;
  const int maxStep = viaDouble ? 15 : 19;
  for (;;) {
    u128 q = whole;
    u64 rem = r;
    int built = 0;  // decimal places in q so far; a zero remainder ends the digits early
    while (built < scale && rem != 0) {
      const int step = scale - built < maxStep ? scale - built : maxStep;
      const auto p10 = static_cast<u64>(kPow10.value[step]);
      const u128 t = u128{rem} * p10;  // rem < d: t / d fits 64 bits
      u64 digitsOut;
      if (viaDouble) {
        digitsOut = static_cast<u64>(static_cast<double>(rem) * inverse * static_cast<double>(p10));
        const u128 used = u128{digitsOut} * d;
        if (used > t) {
          --digitsOut;
          rem = static_cast<u64>(t + d - used);
        } else {
          rem = static_cast<u64>(t - used);  // below 2d
          if (rem >= d) {
            ++digitsOut;
            rem -= d;
          }
        }
      } else {
        digitsOut = Div128By64(static_cast<u64>(t >> 64), static_cast<u64>(t), d, &rem);
      }
      q = q * p10 + digitsOut;
      built += step;
    }
    if (rem == 0) {
      // Exact: the value needs no more places than were built.
      if (q <= Decimal::kMaxMagnitude) {
        StripZeros(&q, &built);
        *magnitude = q;
        *scaleOut = built;
        return true;
      }
    } else {
      const u128 twice = u128{rem} << 1;
      if (twice > d || (twice == d && (q & 1) != 0)) ++q;
      if (q <= Decimal::kMaxMagnitude) {
        *magnitude = q;
        *scaleOut = scale;
        return true;
      }
    }
    if (scale == 0) ThrowOverflow("Decimal overflow");
    --scale;
  }
}

}  // namespace

Decimal operator/(Decimal a, Decimal b) {
  if (b.IsZero()) ThrowDivisionByZero("Decimal division by zero");
  if (a.IsZero()) return Decimal();
  const bool negative = a.IsNegative() != b.IsNegative();
  const u128 ma = a.Magnitude();
  const u128 mb = b.Magnitude();
  const int e = b.scale_ - a.scale_;  // quotient = ma * 10^e / mb
  {
    u128 mag = 0;
    int scale = 0;
    if (DivideNarrow(ma, mb, e, &mag, &scale)) return Decimal::Make(mag, scale, negative);
  }
  WideUint q;
  WideUint rem;
  WideUint den;
  // The integer part decides how many decimal places still fit.
  DivModScaled(ma, mb, e, &q, &rem, &den);
  if (!q.FitsU128()) ThrowOverflow("Decimal overflow");
  int scale = PlacesThatFit(q.Low128());
  // q, rem and den still belong to scale 0.
  for (bool haveScale = scale == 0;; haveScale = false) {
    if (!haveScale) DivModScaled(ma, mb, e + scale, &q, &rem, &den);
    const bool exact = rem.IsZero();
    rem.ShiftLeft1();
    const int c = WideUint::Compare(rem, den);
    if (c > 0 || (c == 0 && q.IsOdd())) q.AddSmall(1);
    if (q.FitsU128() && q.Low128() <= Decimal::kMaxMagnitude) {
      u128 mag = q.Low128();
      if (exact) StripZeros(&mag, &scale);
      return Decimal::Make(mag, scale, negative);
    }
    if (scale == 0) ThrowOverflow("Decimal overflow");
    --scale;
  }
}

namespace {

// -1, 0 or 1 for |a| against |b|, exactly.
int CompareMagnitudes(u128 ma, int sa, u128 mb, int sb) noexcept {
  if (sa < sb) return -CompareMagnitudes(mb, sb, ma, sa);
  // sa >= sb: scale mb up.
  const int shift = sa - sb;
  if (mb <= kMulLimit.value[shift]) {
    const u128 y = mb * kPow10.value[shift];
    return ma < y ? -1 : (ma > y ? 1 : 0);
  }
  WideUint y(mb);
  y.MulPow10(shift);
  return WideUint::Compare(WideUint(ma), y);
}

}  // namespace

std::strong_ordering operator<=>(Decimal a, Decimal b) noexcept {
  const bool za = a.IsZero();
  const bool zb = b.IsZero();
  if (za && zb) return std::strong_ordering::equal;
  const bool na = a.IsNegative() && !za;
  const bool nb = b.IsNegative() && !zb;
  if (na != nb) return na ? std::strong_ordering::less : std::strong_ordering::greater;
  int c = CompareMagnitudes(a.Magnitude(), a.Scale(), b.Magnitude(), b.Scale());
  if (na) c = -c;
  return c < 0 ? std::strong_ordering::less
               : (c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
}

std::string Decimal::ToString() const {
  // The digits with zeros in front, so that at least one stands before the point.
  char buf[64];
  char* const digits = buf + kMaxScale;
  const char* const end = WriteDigits(digits, Magnitude());
  const auto written = static_cast<int>(end - digits);
  const char* p = digits;
  if (written < scale_ + 1) {
    p -= scale_ + 1 - written;
    std::memset(buf, '0', static_cast<std::size_t>(digits - buf));
  }
  std::string out;
  if (IsNegative() && !IsZero()) out.push_back('-');
  const auto intDigits = static_cast<std::size_t>(end - p - scale_);
  out.append(p, intDigits);
  if (scale_ > 0) {
    out.push_back('.');
    out.append(p + intDigits, end);
  }
  return out;
}

}  // namespace velk
