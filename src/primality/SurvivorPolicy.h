// SurvivorPolicy: how the verdict sources decide the numbers from 10^12 on,
// whatever thread decides them. A sieve strikes out the multiples of the
// primes below kStrikeLimit (those numbers are composite); every survivor
// takes the randomised test, except where the sieve of the larger primes
// beside the survivors (PrimeSieve::Beyond) names the primes: a prime
// passes every trial, so it only draws its bases and takes no power.
#pragma once

#include <cstdint>

namespace velk {

// Below 2^16, and so well below the square root of every number from 10^12.
inline constexpr std::uint64_t kStrikeLimit = 65536;

// The sieve of the larger primes starts with its base primes, up to the
// root of the range's end (about 50 ms near 2^53, on one core): from a
// range a thirty-second as long as that root the powers it saves are worth
// more (measured near 2^53). One such sieve stays bounded at any range
// (PrimeSieve.h). Several threads that keep one each and position its base
// primes anew for every block of theirs do so only up to a root of 2^23
// (ends below 2^46) and while all of them together, at about 18 bytes per
// base prime, stay within kExactSievesBytes.
inline constexpr std::uint64_t kExactRootLimit = std::uint64_t{1} << 23;
inline constexpr double kExactSievesBytes = 48.0 * 1024 * 1024;
inline constexpr double kBytesPerBasePrime = 18;

// Whether each of `sieves` threads deciding first..last (from 10^12) keeps
// a sieve of the larger primes beside its survivors.
bool ExactSievesPay(std::uint64_t first, std::uint64_t last, unsigned sieves);

}  // namespace velk
