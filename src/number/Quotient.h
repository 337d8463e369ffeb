// Exact-quotient helpers: divisibility, parity and whole-root tests.
#pragma once

#include "number/Decimal.h"
#include "number/Number.h"

namespace velk {

// q - Floor(q) for q = AsDecimal(dividend) / AsDecimal(divisor) in decimal
// division: a decimal in [0, 1). Throws kDivisionByZero for a zero divisor.
Decimal FracPart(Number dividend, Number divisor);
// AsDouble of FracPart.
double FracPartDbl(Number dividend, Number divisor);

}  // namespace velk
