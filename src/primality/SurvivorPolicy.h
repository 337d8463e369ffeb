// SurvivorPolicy: how the verdict sources decide the numbers from 10^12 on,
// whatever thread decides them. A sieve strikes out the multiples of the
// primes below kStrikeLimit (those numbers are composite); every survivor
// takes the randomised test, except where the sieve of the larger primes
// beside the survivors (PrimeSieve::Beyond) names the primes: a prime
// passes every trial, so it only draws its bases and takes no power. A pass
// on one thread keeps that sieve itself; the workers of a threaded pass
// share one (SharedPrimeSieve).
#pragma once

#include <cstdint>

namespace velk {

// Below 2^16, and so well below the square root of every number from 10^12.
inline constexpr std::uint64_t kStrikeLimit = 65536;

// Whether the sieve of the larger primes beside the survivors pays for
// first..last (from 10^12). It starts with its base primes, up to the root
// of the range's end (about 50 ms near 2^53, on one core): from a range a
// thirty-second as long as that root the powers it saves are worth more
// (measured near 2^53). Its memory stays bounded at any range
// (PrimeSieve.h).
bool BesideSievePays(std::uint64_t first, std::uint64_t last);

}  // namespace velk
