#include "number/Number.h"

#include <cmath>
#include <compare>
#include <cstdio>
#include <limits>

#include "number/NumericError.h"

namespace velk {

namespace {

using Kind = Number::Kind;

// Integer value of an integer kind (empty, boolean, int16, int32).
std::int64_t IntegerOf(Number v) noexcept {
  return v.IsEmpty() ? 0 : v.IntValue();
}

// Empty and boolean take part in integer arithmetic with 16 bits.
bool Is32(Number v) noexcept {
  return v.kind() == Kind::kInt32;
}

// The exact integer result in the narrowest kind allowed: the operands'
// width, else 32 bits, else a double. Never an overflow.
Number WidenedInteger(std::int64_t r, bool wide) noexcept {
  if (!wide && r >= std::numeric_limits<std::int16_t>::min() &&
      r <= std::numeric_limits<std::int16_t>::max()) {
    return Number::Int16(static_cast<std::int16_t>(r));
  }
  if (r >= std::numeric_limits<std::int32_t>::min() &&
      r <= std::numeric_limits<std::int32_t>::max()) {
    return Number::Int32(static_cast<std::int32_t>(r));
  }
  return Number::Double(static_cast<double>(r));  // |r| <= 2^62: exact
}

enum class Op { kAdd, kSub, kMul };

Number Arithmetic(Number a, Number b, Op op) {
  if (a.IsDecimal() || b.IsDecimal()) {
    const Decimal x = AsDecimal(a);
    const Decimal y = AsDecimal(b);
    switch (op) {
      case Op::kAdd:
        return Number::Dec(x + y);
      case Op::kSub:
        return Number::Dec(x - y);
      case Op::kMul:
        return Number::Dec(x * y);
    }
  }
  if (a.IsIntegerKind() && b.IsIntegerKind()) {
    const std::int64_t x = IntegerOf(a);
    const std::int64_t y = IntegerOf(b);
    const bool wide = Is32(a) || Is32(b);
    switch (op) {
      case Op::kAdd:
        return WidenedInteger(x + y, wide);
      case Op::kSub:
        return WidenedInteger(x - y, wide);
      case Op::kMul:
        return WidenedInteger(x * y, wide);
    }
  }
  const double x = AsDouble(a);
  const double y = AsDouble(b);
  switch (op) {
    case Op::kAdd:
      return Number::Double(x + y);
    case Op::kSub:
      return Number::Double(x - y);
    case Op::kMul:
      return Number::Double(x * y);
  }
  return Number();
}

// Unordered when a NaN takes part.
std::partial_ordering CompareNumbers(Number a, Number b) {
  if (a.IsDecimal() || b.IsDecimal()) return AsDecimal(a) <=> AsDecimal(b);
  return AsDouble(a) <=> AsDouble(b);
}

}  // namespace

Number Number::Single(float v) noexcept {
  Number n;
  n.single_ = v;
  n.kind_ = Kind::kSingle;
  return n;
}

Number Number::Double(double v) noexcept {
  Number n;
  n.double_ = v;
  n.kind_ = Kind::kDouble;
  return n;
}

Number Number::Dec(Decimal v) noexcept {
  Number n;
  n.decimal_ = v;
  n.kind_ = Kind::kDecimal;
  return n;
}

std::string Number::ToString() const {
  char buf[64];
  switch (kind_) {
    case Kind::kEmpty:
      return "Empty";
    case Kind::kBoolean:
      return int_ != 0 ? "Boolean(true)" : "Boolean(false)";
    case Kind::kInt16:
      std::snprintf(buf, sizeof buf, "Int16(%d)", int_);
      return buf;
    case Kind::kInt32:
      std::snprintf(buf, sizeof buf, "Int32(%d)", int_);
      return buf;
    case Kind::kSingle:
      std::snprintf(buf, sizeof buf, "Single(%.9g)", static_cast<double>(single_));
      return buf;
    case Kind::kDouble:
      std::snprintf(buf, sizeof buf, "Double(%.17g)", double_);
      return buf;
    case Kind::kDecimal:
      return "Decimal(" + decimal_.ToString() + ")";
  }
  return "?";
}

Decimal AsDecimal(Number value) {
  switch (value.kind()) {
    case Kind::kEmpty:
      return Decimal();
    case Kind::kBoolean:
    case Kind::kInt16:
    case Kind::kInt32:
      return Decimal::FromInt(value.IntValue());
    case Kind::kSingle:
      return Decimal::FromDoubleDigits(static_cast<double>(value.SingleValue()), 7);
    case Kind::kDouble:
      return Decimal::FromDoubleDigits(value.DoubleValue(), 15);
    case Kind::kDecimal:
      return value.DecimalValue();
  }
  return Decimal();
}

Decimal AsDecimal(std::string_view digits) {
  return Decimal::Parse(digits);
}

double AsDouble(Number value) noexcept {
  switch (value.kind()) {
    case Kind::kEmpty:
      return 0.0;
    case Kind::kBoolean:
    case Kind::kInt16:
    case Kind::kInt32:
      return static_cast<double>(value.IntValue());
    case Kind::kSingle:
      return static_cast<double>(value.SingleValue());
    case Kind::kDouble:
      return value.DoubleValue();
    case Kind::kDecimal:
      return value.DecimalValue().ToDouble();
  }
  return 0.0;
}

std::int32_t ToInt32(double value) {
  // nearbyint follows the default rounding mode: halves to even.
  const double r = std::nearbyint(value);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) ThrowOverflow("beyond the 32-bit range");
  return static_cast<std::int32_t>(r);
}

Number Floor(Number value) {
  switch (value.kind()) {
    case Kind::kSingle:
      return Number::Single(std::floor(value.SingleValue()));
    case Kind::kDouble:
      return Number::Double(std::floor(value.DoubleValue()));
    case Kind::kDecimal:
      return Number::Dec(value.DecimalValue().Floor());
    default:
      return value;  // integer kinds are their own floor
  }
}

Number Abs(Number value) {
  switch (value.kind()) {
    case Kind::kBoolean:
    case Kind::kInt16:
      // |true| is 1, not a boolean; |-32768| widens like any integer result.
      return WidenedInteger(std::abs(std::int64_t{value.IntValue()}), false);
    case Kind::kInt32:
      return WidenedInteger(std::abs(std::int64_t{value.IntValue()}), true);
    case Kind::kSingle:
      return Number::Single(std::fabs(value.SingleValue()));
    case Kind::kDouble:
      return Number::Double(std::fabs(value.DoubleValue()));
    case Kind::kDecimal:
      return Number::Dec(value.DecimalValue().Abs());
    case Kind::kEmpty:
      return value;
  }
  return value;
}

Number operator+(Number a, Number b) {
  return Arithmetic(a, b, Op::kAdd);
}
Number operator-(Number a, Number b) {
  return Arithmetic(a, b, Op::kSub);
}
Number operator*(Number a, Number b) {
  return Arithmetic(a, b, Op::kMul);
}

Number operator/(Number a, Number b) {
  if (a.IsDecimal() || b.IsDecimal()) return Number::Dec(AsDecimal(a) / AsDecimal(b));
  const double y = AsDouble(b);
  if (y == 0.0) ThrowDivisionByZero("division by zero");
  return Number::Double(AsDouble(a) / y);
}

double Power(Number base, Number exponent) {
  return std::pow(AsDouble(base), AsDouble(exponent));
}

double SquareRoot(Number value) {
  const double x = AsDouble(value);
  if (x < 0) ThrowInvalidArgument("square root of a negative value");
  return std::sqrt(x);
}

double NaturalLog(Number value) {
  const double x = AsDouble(value);
  if (x <= 0) ThrowInvalidArgument("logarithm of zero or a negative value");
  return std::log(x);
}

bool operator==(Number a, Number b) {
  return std::is_eq(CompareNumbers(a, b));
}
bool operator!=(Number a, Number b) {
  return std::is_neq(CompareNumbers(a, b));
}
bool operator<(Number a, Number b) {
  return std::is_lt(CompareNumbers(a, b));
}
bool operator>(Number a, Number b) {
  return std::is_gt(CompareNumbers(a, b));
}

}  // namespace velk
