#include "number/Quotient.h"

namespace velk {

Decimal FracPart(Number dividend, Number divisor) {
  // q - Floor(q), taken straight from q's digits: the same exact value.
  return (AsDecimal(dividend) / AsDecimal(divisor)).Fraction();
}

double FracPartDbl(Number dividend, Number divisor) {
  return FracPart(dividend, divisor).ToDouble();
}

}  // namespace velk
