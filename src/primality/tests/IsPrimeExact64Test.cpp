// The deterministic test that confirms a number passing five random
// trials: against the exact sieve and an independent fixed-base oracle on
// seeded windows, and on the numbers that fool weaker tests (Carmichael
// numbers, strong pseudoprimes to base 2 and to many bases, strong Lucas
// pseudoprimes, squares of primes).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "primality/IsPrimeExact64.h"
#include "primality/PrimeSieve.h"
#include "testing/PrimeOracles.h"

namespace velk {
namespace {

using testing::IsPrimeByDivision;
using testing::IsPrimeByFixedBases;
using u128 = unsigned __int128;

bool StrongToBaseTwo(std::uint64_t n) {
  std::uint64_t d = n - 1;
  int s = 0;
  while (d % 2 == 0) {
    d /= 2;
    ++s;
  }
  std::uint64_t x = 1;
  std::uint64_t p = 2 % n;
  for (std::uint64_t e = d; e != 0; e >>= 1) {
    if ((e & 1) != 0) x = static_cast<std::uint64_t>(static_cast<u128>(x) * p % n);
    p = static_cast<std::uint64_t>(static_cast<u128>(p) * p % n);
  }
  if (x == 1 || x == n - 1) return true;
  for (int r = 1; r < s; ++r) {
    x = static_cast<std::uint64_t>(static_cast<u128>(x) * x % n);
    if (x == n - 1) return true;
  }
  return false;
}

TEST(IsPrimeExact64, MatchesTrialDivisionBelowTwoMillion) {
  for (std::uint64_t n = 0; n < 2000000; ++n) {
    ASSERT_EQ(IsPrimeExact64(n), IsPrimeByDivision(n)) << n;
  }
}

// Every composite below 10^6 that passes the base-2 strong test (the
// Lucas half alone must reject them).
TEST(IsPrimeExact64, RejectsEveryBaseTwoStrongPseudoprimeBelowTenToSix) {
  int found = 0;
  for (std::uint64_t n = 3; n < 1000000; n += 2) {
    if (!StrongToBaseTwo(n) || IsPrimeByDivision(n)) continue;
    ++found;
    ASSERT_FALSE(IsPrimeExact64(n)) << n;
  }
  EXPECT_EQ(found, 46);  // 2047, 3277, 4033, ... (OEIS A001262)
}

// Windows of the scan's ranges, each number against the exact sieve (near
// 2^53, where its base primes would take a hundred megabytes, against the
// fixed-base oracle).
TEST(IsPrimeExact64, MatchesTheExactSieveOnSeededWindows) {
  std::mt19937_64 random(0x5EED'0E64);
  struct Window {
    const char* name;
    std::uint64_t from;
    std::uint64_t span;
  };
  const Window windows[] = {
      {"TenToTwelve", 1000000000000ull, 1000000000ull},
      {"TenToFourteen", 100000000000000ull, 100000000000ull},
      {"TwoToThe46", std::uint64_t{1} << 46, std::uint64_t{1} << 40},
  };
  for (const Window& w : windows) {
    SCOPED_TRACE(w.name);
    const std::uint64_t from = w.from + random() % w.span;
    const std::uint64_t to = from + 300000;
    PrimeSieve sieve(from, to);
    int primes = 0;
    for (std::uint64_t n = from; n <= to; ++n) {
      const bool prime = sieve.IsPrime(n);
      primes += prime ? 1 : 0;
      ASSERT_EQ(IsPrimeExact64(n), prime) << n;
    }
    EXPECT_GT(primes, 8000);  // about 300000 / ln(2^46)
  }
  const std::uint64_t from = (std::uint64_t{1} << 53) - 300001 - random() % 1000000000;
  for (std::uint64_t n = from; n <= from + 300000; ++n) {
    ASSERT_EQ(IsPrimeExact64(n), IsPrimeByFixedBases(n)) << n;
  }
}

// Odd numbers without a factor below 2^16 (the scan's survivors) up to
// 2^64, against the fixed-base oracle: mostly primes and hard composites.
TEST(IsPrimeExact64, MatchesFixedBasesOnSeededSurvivorsUpToTwoToThe64) {
  std::mt19937_64 random(0x5EED'5E64);
  int primes = 0;
  int checked = 0;
  for (int bits = 33; bits <= 64; ++bits) {
    SCOPED_TRACE(bits);
    for (int i = 0; i < 400; ++i) {
      std::uint64_t n = random() >> (64 - bits) | std::uint64_t{1} << (bits - 1) | 1;
      if (testing::HasFactorUpTo(n, 65536)) continue;
      ++checked;
      const bool prime = IsPrimeByFixedBases(n);
      primes += prime ? 1 : 0;
      ASSERT_EQ(IsPrimeExact64(n), prime) << n;
    }
  }
  EXPECT_GT(primes, 500);
  EXPECT_GT(checked - primes, 300);  // composites without a small factor
}

TEST(IsPrimeExact64, NumbersThatFoolWeakerTests) {
  struct Case {
    const char* name;
    std::uint64_t n;
    bool prime;
  };
  const std::vector<Case> cases = {
      // n = (2x + 1)(4x + 1), x odd: passes a strong trial for a quarter of all bases.
      {"PseudoprimeOneInFour", 1000067795191ull, false},  // 707131 * 1414261
      {"Carmichael561", 561, false},
      {"Carmichael5581", 1042789205881ull, false},
      {"Carmichael113947", 8876780691970969ull, false},
      // Strong pseudoprimes to the first 4, 5, 6, 7 and 9 prime bases.
      {"Spsp3215031751", 3215031751ull, false},
      {"Spsp2152302898747", 2152302898747ull, false},
      {"Spsp3474749660383", 3474749660383ull, false},
      {"Spsp341550071728321", 341550071728321ull, false},
      {"Spsp3825123056546413051", 3825123056546413051ull, false},
      // Strong Lucas pseudoprimes (Selfridge's parameters): the base-2 half rejects them.
      {"StrongLucas5459", 5459, false},
      {"StrongLucas5777", 5777, false},
      {"StrongLucas10877", 10877, false},
      {"StrongLucas75077", 75077, false},
      // Squares of primes: no D with (D/n) = -1 exists, the square test decides.
      {"SquareOf999983", 999966000289ull, false},
      {"SquareOfLargest32BitPrime", 18446744030759878681ull, false},
      {"TwoToThe64MinusOne", 18446744073709551615ull, false},
      {"SmallestAboveTenToTwelve", 1000000000039ull, true},
      {"SixtyFourDividesNMinusOne", 1000000000193ull, true},
      {"LargestBelowTwoToThe53", 9007199254740881ull, true},
      {"MersenneTwoToThe61", 2305843009213693951ull, true},
      {"LargestBelowTwoToThe64", 18446744073709551557ull, true},
      {"Zero", 0, false},
      {"One", 1, false},
      {"Two", 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsPrimeExact64(c.n), c.prime) << c.n;
    EXPECT_EQ(IsPrimeByFixedBases(c.n), c.prime) << "the oracle, " << c.n;
  }
}

}  // namespace
}  // namespace velk
