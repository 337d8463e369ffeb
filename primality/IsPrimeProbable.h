// IsPrimeProbable: the randomised primality test the scan uses from 10^12 up.
//
// A strong probable-prime test of five trials, each with a fresh random base,
// whose modular powers go through hexadecimal text (bignum/). Every prime
// passes every trial; a composite passes a trial only for a small share of
// bases. Even numbers above 2 and multiples of a few small primes are
// answered at once and exactly.
#pragma once

#include <cstdint>

#include "number/Decimal.h"
#include "number/Number.h"
#include "number/Yield.h"

namespace velk {

// n is taken by AsDecimal. Needs n >= 2: n = 1 throws NumericError kOverflow
// (the 16-bit halving count passes 32767). Calls `yield` after every failing
// exponent, between trials and inside the modular powers. Other NumericErrors
// of the number model pass through.
bool IsPrimeProbable(Number n, YieldHook yield = {});

// The bases come from one generator per thread, seeded once from
// std::random_device and the clock and then drawn on; tests call this to make
// the bases (and so the answers for composites) reproducible.
void SeedProbableGenerator(std::uint64_t seed);

namespace detail {

// n - 1 = d * 2^s with d odd, by halving while FracPartDbl of d by 2 is 0;
// the count is 16-bit and throws kOverflow past 32767 (so for n - 1 = 0).
struct OddPart {
  Decimal d;
  std::int16_t s = 0;
};
OddPart SplitOddPart(Decimal nMinusOne);       // a machine word for whole values
OddPart SplitOddPartPlain(Decimal nMinusOne);  // the decimal halvings

}  // namespace detail

}  // namespace velk
