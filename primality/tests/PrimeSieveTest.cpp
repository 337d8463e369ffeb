// PrimeSieve against trial division: exact verdicts (with 1 counted as
// prime), counts over runs that cross windows, jumps ahead, and the
// survivors of the partial sieve above 10^12.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "number/IsPrimeTrial.h"
#include "number/Number.h"
#include "primality/PrimeSieve.h"
#include "testing/PrimeOracles.h"

namespace velk {
namespace {

using testing::HasFactorUpTo;

// The trial division's verdict, through the number model.
bool TrialVerdict(std::uint64_t n) {
  // The cast is exact here, since the numbers passed in stay far below 2^53: the largest lie near
  // 10^11.
  return IsPrimeTrial(Number::Double(static_cast<double>(n)));
}

TEST(PrimeSieve, SmallNumbersFollowTheTrialDivision) {
  struct Case {
    std::uint64_t n;
    bool prime;
  };
  // The composites include the squares of 13 and 17 and 15015 = 3 * 5 * 7 * 11 * 13, close to the
  // prime 15017.
  const Case cases[] = {{0, false},  {1, true},    {2, true},    {3, true},      {4, false},
                        {5, true},   {9, false},   {13, true},   {15, false},    {17, true},
                        {25, false}, {169, false}, {289, false}, {15015, false}, {15017, true}};
  PrimeSieve sieve(0, 20000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(sieve.IsPrime(c.n), c.prime);
    EXPECT_EQ(TrialVerdict(c.n), c.prime);
  }
}

TEST(PrimeSieve, EveryNumberUpTo300000MatchesTrialDivision) {
  PrimeSieve sieve(0, 300000);
  for (std::uint64_t n = 0; n <= 300000; ++n) {
    ASSERT_EQ(sieve.IsPrime(n), TrialVerdict(n)) << n;
  }
}

TEST(PrimeSieve, SeededWindowsUpTo1e11MatchTrialDivision) {
  // The seed is fixed, so a failing window comes back on the next run.
  std::mt19937_64 random(1222);
  const std::uint64_t tops[] = {1000000, 100000000, 10000000000, 100000000000};
  for (std::uint64_t top : tops) {
    for (int round = 0; round < 3; ++round) {
      const std::uint64_t low = random() % top;
      // Trial division of a prime near 10^11 has to try divisors up to about 316000, so the high
      // windows are kept short.
      const std::uint64_t length = top >= 10000000000 ? 1500 : 150000;
      SCOPED_TRACE(low);
      PrimeSieve sieve(low, low + length);
      for (std::uint64_t n = low; n <= low + length; ++n) {
        ASSERT_EQ(sieve.IsPrime(n), TrialVerdict(n)) << n;
      }
    }
  }
}

TEST(PrimeSieve, CountsMatchTheSumOfVerdicts) {
  std::mt19937_64 random(7);
  for (int round = 0; round < 20; ++round) {
    const std::uint64_t low = random() % 50000000;
    const std::uint64_t high = low + random() % 300000;
    PrimeSieve counter(low, high);
    // Two sieves over the same range: one is asked only for counts, the other only for verdicts,
    // so neither kind of call can affect the other's progress.
    PrimeSieve checker(low, high);
    std::uint64_t a = low;
    while (a <= high) {
      const std::uint64_t b = std::min(high, a + random() % 90000);
      std::uint64_t expected = 0;
      for (std::uint64_t n = a; n <= b; ++n) expected += checker.IsPrime(n) ? 1u : 0u;
      ASSERT_EQ(counter.CountPrimes(a, b), expected) << a << ".." << b;
      // The runs only move forward. After b = 100 the next one starts at 101, 102 or 103, leaving
      // out up to two numbers.
      a = b + 1 + random() % 3;  // small gaps, as after a square
    }
  }
}

// From 0 to 1000000 the count is 78499, one more than from 2, because 1 is counted and 0 is not.
// The range 24 to 28 lies between the primes 23 and 29 and gives 0.
TEST(PrimeSieve, KnownPrimeCounts) {
  struct Case {
    std::uint64_t low, high, count;
  };
  // 1 counts as prime, as the trial division says.
  const Case cases[] = {
      {2, 1000000, 78498}, {0, 1000000, 78499}, {2, 100000000, 5761455},       {1, 1, 1}, {2, 2, 1},
      {0, 0, 0},           {24, 28, 0},         {1000000000, 1000100000, 4832}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.low);
    PrimeSieve sieve(c.low, c.high);
    EXPECT_EQ(sieve.CountPrimes(c.low, c.high), c.count);
  }
}

TEST(PrimeSieve, JumpsAheadAcrossWindows) {
  PrimeSieve jumping(1000, 10000000);
  PrimeSieve reference(1000, 10000000);
  std::mt19937_64 random(3);
  // Indexed by the number itself, so 10000001 entries make 10000000 a valid index; those below
  // 1000 are not read.
  std::vector<bool> truth(10000001);
  for (std::uint64_t n = 1000; n <= 10000000; ++n) truth[n] = reference.IsPrime(n);
  // The reference was asked about every number in turn, while this sieve is asked again only 1 to
  // 400000 numbers later.
  for (std::uint64_t n = 1000; n <= 10000000; n += 1 + random() % 400000) {
    ASSERT_EQ(jumping.IsPrime(n), truth[n]) << n;
  }
}

TEST(PrimeSieve, SurvivorsAbove1e12HaveNoSmallFactor) {
  const std::uint64_t low = 1000000000000 - 3000;
  const std::uint64_t high = 1000000000000 + 20000;
  // The root of 10^12 is 10^6, so striking with factors up to 65536 leaves products of two larger
  // primes standing. A survivor is therefore not proved prime, and the sieve must not call itself
  // exact.
  PrimeSieve survivors(low, high, 65536);
  EXPECT_FALSE(survivors.Exact());
  for (std::uint64_t n = low; n <= high; ++n) {
    ASSERT_EQ(survivors.IsPrime(n), !HasFactorUpTo(n, 65536)) << n;
  }
  // The same limit is exact here: the root of 1000 is below 32.
  EXPECT_TRUE(PrimeSieve(0, 1000, 65536).Exact());
}

// Checks both sides of the square 20000000^2 and then the largest input. There the root is 2^32 -
// 1, and the square of the next integer, 2^64, no longer fits in 64 bits.
TEST(IntegerSqrt, FloorOfTheRoot) {
  struct Case {
    std::uint64_t n, root;
  };
  const Case cases[] = {{0, 0},
                        {1, 1},
                        {3, 1},
                        {4, 2},
                        {399999999999999, 19999999},
                        {400000000000000, 20000000},
                        {400000000000001, 20000000},
                        {9007199254740991, 94906265},
                        {18446744073709551615ULL, 4294967295ULL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(IntegerSqrt(c.n), c.root);
  }
}

}  // namespace
}  // namespace velk
