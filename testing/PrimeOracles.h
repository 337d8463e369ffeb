// Primality oracles on machine integers, independent of the product's
// trial division, sieve and randomised test.
#pragma once

#include <cstdint>
#include <vector>

namespace velk::testing {

// Exact: trial division by 2 and every odd divisor up to the root.
bool IsPrimeByDivision(std::uint64_t n);

// Whether n is even or has an odd divisor d with 3 <= d <= limit and
// d * d <= n.
bool HasFactorUpTo(std::uint64_t n, std::uint64_t limit);

// One strong trial of odd n > 2 to base a (1 <= a < n): with n - 1 = d * 2^s,
// d odd, whether a^d = 1 or a^(d * 2^k) = n - 1 for some k < s. Every power
// is raised anew from a, in 128-bit remainders, as the literal route does.
bool PassesStrongTrial(std::uint64_t n, std::uint64_t a);

// Exact for every 64-bit n: the strong test to fixed prime bases (the
// first six primes below 3474749660383, the first twelve above), in
// 128-bit arithmetic.
bool IsPrimeByFixedBases(std::uint64_t n);

// `count` numbers p * (2p - 1) with p = 3 mod 4, p >= fromP, both prime:
// about a quarter of all bases pass a strong trial, so passing and failing
// trials mix.
std::vector<std::uint64_t> StrongLiarRich(std::uint64_t fromP, int count);

}  // namespace velk::testing
