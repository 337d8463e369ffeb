/*
 * Divides as decimals and keeps the part above the floor, so -7 / 2 gives 0.5.
 */
#include "primality/Quotient.h"

namespace velk {

Decimal FracPart(Number dividend, Number divisor) {
  const Decimal q = AsDecimal(dividend) / AsDecimal(divisor);
  if (q.IsIntegral()) return Decimal();
  return q - q.Floor();
}

double FracPartDbl(Number dividend, Number divisor) {
  return FracPart(dividend, divisor).ToDouble();
}

}  // namespace velk
