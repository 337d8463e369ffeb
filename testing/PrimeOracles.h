// Primality oracles on machine integers, independent of the product's
// trial division, sieve and randomised test.
#pragma once

#include <cstdint>

namespace velk::testing {

// Exact: trial division by 2 and every odd divisor up to the root.
bool IsPrimeByDivision(std::uint64_t n);

// Whether n is even or has an odd divisor d with 3 <= d <= limit and
// d * d <= n.
bool HasFactorUpTo(std::uint64_t n, std::uint64_t limit);

// Exact for every 64-bit n: the strong test to fixed prime bases (the
// first six primes below 3474749660383, the first twelve above), in
// 128-bit arithmetic.
bool IsPrimeByFixedBases(std::uint64_t n);

}  // namespace velk::testing
