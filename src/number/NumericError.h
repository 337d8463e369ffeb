// The one exception type of the numeric code.
//
// Arithmetic, conversions, the primality tests and the big-number code throw
// NumericError where a failure is detected and never catch it; the interval
// step of the scan catches it and abandons the number it was working on.
#pragma once

#include <stdexcept>
#include <string>

namespace velk {

enum class NumericErrorKind {
  kOverflow,         // a result or counter beyond its range
  kDivisionByZero,   // a divisor of zero
  kInvalidArgument,  // root of a negative value, logarithm of zero or less, bad operand
};

class NumericError : public std::runtime_error {
 public:
  NumericError(NumericErrorKind kind, const std::string& what)
      : std::runtime_error(what), kind_(kind) {}

  NumericErrorKind Kind() const noexcept { return kind_; }

 private:
  NumericErrorKind kind_;
};

[[noreturn]] inline void ThrowOverflow(const char* what) {
  throw NumericError(NumericErrorKind::kOverflow, what);
}
[[noreturn]] inline void ThrowDivisionByZero(const char* what) {
  throw NumericError(NumericErrorKind::kDivisionByZero, what);
}
[[noreturn]] inline void ThrowInvalidArgument(const char* what) {
  throw NumericError(NumericErrorKind::kInvalidArgument, what);
}

}  // namespace velk
