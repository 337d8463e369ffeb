// Number: the tagged value in which all scan arithmetic is done.
//
// Contract
//  - Exactly one kind: empty, boolean, 16-bit integer, 32-bit integer,
//    single, double or decimal. Copied by value; no allocation.
//  - Empty reads as 0 in arithmetic, comparisons and AsDecimal; a boolean as
//    -1 (true) or 0 (false).
//  - Result kinds of + - * (and / in brackets):
//      any decimal operand   -> decimal, the other converted by AsDecimal
//      else any double/single-> double (double)
//      integers only         -> the wider integer width; widened to 32 bits,
//                               then to double when the exact result does not
//                               fit; never an overflow (double)
//  - Decimal failures throw NumericError (see Decimal.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "number/Decimal.h"

namespace velk {

class Number {
 public:
  enum class Kind : std::uint8_t { kEmpty, kBoolean, kInt16, kInt32, kSingle, kDouble, kDecimal };

  constexpr Number() noexcept : double_(0) {}  // empty

  static constexpr Number Bool(bool v) noexcept { return Number(Kind::kBoolean, v ? -1 : 0); }
  static constexpr Number Int16(std::int16_t v) noexcept { return Number(Kind::kInt16, v); }
  static constexpr Number Int32(std::int32_t v) noexcept { return Number(Kind::kInt32, v); }
  static Number Single(float v) noexcept;
  static Number Double(double v) noexcept;
  static Number Dec(Decimal v) noexcept;

  constexpr Kind kind() const noexcept { return kind_; }
  constexpr bool IsEmpty() const noexcept { return kind_ == Kind::kEmpty; }
  constexpr bool IsDecimal() const noexcept { return kind_ == Kind::kDecimal; }
  // Boolean, 16-bit and 32-bit integers, and empty: the kinds that do integer arithmetic.
  constexpr bool IsIntegerKind() const noexcept {
    return kind_ == Kind::kEmpty || kind_ == Kind::kBoolean || kind_ == Kind::kInt16 ||
           kind_ == Kind::kInt32;
  }

  // Raw content, valid only for the matching kind.
  constexpr std::int32_t IntValue() const noexcept { return int_; }  // boolean, int16, int32
  constexpr float SingleValue() const noexcept { return single_; }
  constexpr double DoubleValue() const noexcept { return double_; }
  constexpr Decimal DecimalValue() const noexcept { return decimal_; }

  // For test messages: the kind and the value, e.g. "Int16(7)", "Decimal(1.5)".
  std::string ToString() const;

 private:
  constexpr Number(Kind kind, std::int32_t v) noexcept : int_(v), kind_(kind) {}

  union {
    std::int32_t int_;
    float single_;
    double double_;
    Decimal decimal_;
  };
  Kind kind_ = Kind::kEmpty;
};

// Conversions.
Decimal AsDecimal(Number value);  // the conversion table (15 / 7 digit rules for double / single)
Decimal AsDecimal(std::string_view digits);  // exact value of a digit text; see Decimal::Parse
double AsDouble(Number value) noexcept;      // nearest double; integers, booleans and empty exactly
// Nearest integer, halves to even. Throws kOverflow outside the 32-bit range.
std::int32_t ToInt32(double value);

Number Floor(Number value);  // same kind; -1.5 gives -2
Number Abs(Number value);    // same kind

Number operator+(Number a, Number b);
Number operator-(Number a, Number b);
Number operator*(Number a, Number b);
Number operator/(Number a, Number b);  // throws kDivisionByZero for a zero divisor of any kind

// Both operands by AsDouble; a double.
double Power(Number base, Number exponent);
// Argument by AsDouble. Throws kInvalidArgument for a negative argument.
double SquareRoot(Number value);
// Argument by AsDouble. Throws kInvalidArgument for zero or a negative argument.
double NaturalLog(Number value);

// Numeric comparison: decimal against another kind converts the other by
// AsDecimal and compares exactly; all else compares as doubles.
bool operator==(Number a, Number b);
bool operator!=(Number a, Number b);
bool operator<(Number a, Number b);
bool operator>(Number a, Number b);

}  // namespace velk
