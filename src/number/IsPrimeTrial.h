// Primality by trial division.
#pragma once

#include "number/Number.h"

namespace velk {

// True for 2; false when n is even (FracPart by 2 is 0); otherwise false at
// the first i = 2, 3, 4, ... up to SquareRoot(n) that divides n exactly, else
// true. So 1 and 3 give true, 0 gives false, a positive non-integer gives
// true, and a negative odd n throws kInvalidArgument (from the root).
//
// When AsDecimal(n) is integral and below 2^64 the divisors are tried with
// machine integers, odd ones only (n is odd by then): the same answers.
bool IsPrimeTrial(Number n);

// The literal algorithm, one exact decimal division per divisor. The
// reference that the fast path is tested and benchmarked against.
bool IsPrimeTrialPlain(Number n);

}  // namespace velk
