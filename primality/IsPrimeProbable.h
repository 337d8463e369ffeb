// IsPrimeProbable: the randomised primality test the scan uses from 10^12 up.
//
// A strong probable-prime test of five trials, each with a fresh random base,
// whose modular powers go through hexadecimal text (bignum/). Every prime
// passes every trial; a composite passes a trial only for a small share of
// bases. Even numbers above 2 and multiples of a few small primes are
// answered at once and exactly.
#pragma once

#include <cstdint>

#include "primality/Number.h"
#include "primality/Yield.h"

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

}  // namespace velk
