// IsPrimeProbable: the randomised primality test the scan uses from 10^12 up.
//
// A strong probable-prime test of five trials, each with a fresh random base.
// Every prime passes every trial; a composite passes a trial only for a small
// share of bases, but now and then it passes all five. So a number that
// passes all five is confirmed by IsPrimeExact64 before the answer is true:
// for every whole n below 2^64 the answer is exact and does not depend on
// the draws. Even numbers above 2 and multiples of a few small primes are
// answered at once and exactly.
//
// IsPrimeProbablePlain is the literal route: every modular power through
// hexadecimal text (bignum/), the base by the number model. IsPrimeProbable
// gives the same answer: for whole n from 3 to 2^53 - 1 in machine words
// (StrongTrial64, ProbableBase, trial 1 on the same draw as the literal
// route's), otherwise by the literal route. The machine words ask the exact
// test once trial 1 has passed: a prime then takes no more trials (it
// would pass them with any base), and neither does a composite (the exact
// test has answered), whose four later bases are still drawn, so that the
// stream stands where five trials leave it. Only the draws after trial 1
// differ between the routes, and no answer depends on them.
#pragma once

#include <cstdint>
#include <span>

#include "number/Decimal.h"
#include "number/Number.h"

namespace velk {

// n is taken by AsDecimal. Needs n >= 2: n = 1 throws NumericError kOverflow
// (the 16-bit halving count passes 32767). Other NumericErrors of the number
// model pass through (a value beyond the decimal range: kOverflow at entry).
bool IsPrimeProbable(Number n);
bool IsPrimeProbablePlain(Number n);

// The test exactly as written, for velk-scan --plain: every number, odd or
// even, takes its trials (no answer by division), every power goes through
// the text route (DecToHexPlain of base, exponent and modulus, formed anew
// for every power; PowModHexPlain, so PowModBytesPlain, MulModBytesPlain and
// AddModBytes; HexToDecPlain), the base and the split of n - 1 by the number
// model; then the same confirmation. The same answers as IsPrimeProbable;
// about a thousand times slower.
bool IsPrimeProbableText(Number n);

// The scan's entry: the same answer as IsPrimeProbable of the decimal n.
// Allocates nothing for n below 2^53 (once a thread has made its generator);
// thread-safe (one generator per thread).
bool IsPrimeProbable(std::uint64_t n);

// One after the other on this thread, for every i: IsPrimeProbable
// (numbers[i]), after SeedProbableGenerator(seeds[i]) when seeds is not
// empty; answers[i] their answers. Only faster:
// trial 1 of up to four numbers is taken side by side (their draws made
// ahead); one that passes it (a prime, or a rare composite) goes on alone
// (with seeds, drawing from its own seed again).
void IsPrimeProbableRun(std::span<const std::uint64_t> numbers,
                        std::span<const std::uint64_t> seeds, std::span<bool> answers);

// The bases come from one generator per thread, seeded once from
// std::random_device and the clock and then drawn on; tests call this to make
// the bases (and so the answers for composites) reproducible.
void SeedProbableGenerator(std::uint64_t seed);

// Takes the next draw of this thread's generator: the 24 bits that the next
// trial would make its base from (ProbableBase). Every trial takes one draw,
// in order, so after SeedProbableGenerator a caller can tell the bases a
// call will take (and find seeds under which a composite passes its
// trials), and where a call leaves the stream.
std::uint32_t DrawProbableBits();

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
