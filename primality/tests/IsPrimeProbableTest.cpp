// The randomised primality test, with its generator seeded so that every
// run draws the same bases. Primes must pass in every call; composites,
// Carmichael numbers and strong pseudoprimes to small bases must fail.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "number/Decimal.h"
#include "number/Number.h"
#include "number/NumericError.h"
#include "primality/IsPrimeProbable.h"
#include "testing/ExpectNumericError.h"
#include "testing/PrimeOracles.h"
#include "testing/YieldCounter.h"

namespace velk {
namespace {

using testing::ExpectNumericError;

using u128 = unsigned __int128;

using testing::IsPrimeByDivision;
using testing::IsPrimeByFixedBases;
using testing::YieldCounter;

Number Dec(std::string_view digits) {
  return Number::Dec(Decimal::Parse(digits));
}
Number Dec(std::uint64_t v) {
  return Number::Dec(Decimal::FromParts(v, 0, false));
}

class IsPrimeProbableTest : public ::testing::Test {
 protected:
  void SetUp() override { SeedProbableGenerator(0x5EED'0001); }
};

TEST_F(IsPrimeProbableTest, PrimesPassInEveryCall) {
  struct Case {
    const char* name;
    Number n;
    int calls;
  };
  const std::vector<Case> cases = {
      {"2", Dec(2), 300},
      {"3", Dec(3), 300},
      {"5", Dec(5), 100},
      {"47", Dec(47), 100},
      {"SmallestAboveTenToTwelve", Dec(1000000000039), 300},
      // n - 1 divisible by 64: the chain of squarings must run its full length.
      {"SixtyFourDividesNMinusOne", Dec(1000000000193), 300},
      {"BelowTwoToThe52", Dec(4503599627370449), 100},
      {"LargestBelowTwoToThe53", Dec(9007199254740881), 100},
      {"AsDouble", Number::Double(1000000000039.0), 50},
      // 2^89 - 1: the powers take the byte loops (12 bytes).
      {"MersenneBeyond64Bits", Dec("618970019642690137449562111"), 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < c.calls; ++i) ASSERT_TRUE(IsPrimeProbable(c.n)) << "call " << i;
  }
}

TEST_F(IsPrimeProbableTest, OracleNumbersArePrime) {
  for (std::uint64_t p : {1000000000039ull, 1000000000193ull, 4503599627370449ull}) {
    EXPECT_TRUE(IsPrimeByDivision(p)) << p;
  }
  EXPECT_TRUE(IsPrimeByFixedBases(9007199254740881ull));
}

TEST_F(IsPrimeProbableTest, MatchesTrialDivisionOnAWindowAboveTenToTwelve) {
  const std::uint64_t from = 1000000000000ull;
  int primes = 0;
  for (std::uint64_t v = from; v <= from + 6000; ++v) {
    const bool prime = IsPrimeByDivision(v);
    primes += prime ? 1 : 0;
    ASSERT_EQ(IsPrimeProbable(Dec(v)), prime) << v;
  }
  EXPECT_GT(primes, 150);  // about 6000 / ln(10^12)
}

TEST_F(IsPrimeProbableTest, MatchesFixedBaseTestOnAWindowNearTwoToThe52) {
  const std::uint64_t from = (std::uint64_t{1} << 52) - 3000;
  for (std::uint64_t v = from; v <= from + 6000; ++v) {
    ASSERT_EQ(IsPrimeProbable(Dec(v)), IsPrimeByFixedBases(v)) << v;
  }
}

TEST_F(IsPrimeProbableTest, CompositesFailInEveryCall) {
  struct Case {
    const char* name;
    Number n;
  };
  const std::vector<Case> cases = {
      {"TenToTwelve", Dec(1000000000000)},
      {"TenToTwelvePlusOne", Dec(1000000000001)},    // 73 * 137 * 99990001
      {"TenToTwelvePlusThree", Dec(1000000000003)},  // 61 * 14221 * 1152763
      {"SquareOfAPrime", Dec(999966000289)},         // 999983^2
      // The double 10^15 + 1 enters as the decimal 10^15, which is even.
      {"DoubleRoundsToEven", Number::Double(1e15 + 1)},
      // Carmichael numbers (6k+1)(12k+1)(18k+1), no factor below 5000.
      {"Carmichael5581", Dec(1042789205881)},
      {"Carmichael5851", Dec(1201586232601)},
      {"Carmichael6151", Dec(1396066334401)},
      {"Carmichael113947", Dec(8876780691970969)},
      // Strong pseudoprimes to the first 4, 5, 6, 7, 9 and 12 prime bases.
      {"Spsp3215031751", Dec(3215031751)},
      {"Spsp2152302898747", Dec(2152302898747)},
      {"Spsp3474749660383", Dec(3474749660383)},
      {"Spsp341550071728321", Dec(341550071728321)},
      {"Spsp3825123056546413051", Dec("3825123056546413051")},
      {"Spsp318665857834031151167461", Dec("318665857834031151167461")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 60; ++i) ASSERT_FALSE(IsPrimeProbable(c.n)) << "call " << i;
  }
}

TEST_F(IsPrimeProbableTest, OneFailsWithOverflow) {
  ExpectNumericError(NumericErrorKind::kOverflow, [] { IsPrimeProbable(Dec(1)); });
}

TEST_F(IsPrimeProbableTest, YieldCounts) {
  struct Case {
    const char* name;
    Number n;
    int yields;
  };
  // 2 and 3 pass every trial with the exponent 1 (no yield inside the
  // power) and yield four times between trials. 10^12 + 39 has n - 1 = 2d
  // with d of 39 bits: one power of 38 yields per trial, plus four.
  // Answers found by division take no power and do not yield.
  const std::vector<Case> cases = {
      {"Two", Dec(2), 4},
      {"Three", Dec(3), 4},
      {"TenToTwelvePlus39", Dec(1000000000039), 5 * 38 + 4},
      {"EvenAnsweredAtOnce", Dec(1000000000000), 0},
      {"MultipleOfThreeAnsweredAtOnce", Dec(1000000000011), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 20; ++i) {
      YieldCounter yields;
      IsPrimeProbable(c.n, yields.Hook());
      ASSERT_EQ(yields.count(), c.yields);
    }
  }
}

// How many yields a call of 1000000000193 makes depends on how far each
// base's chain of squarings runs: a fingerprint of the bases drawn.
std::vector<int> BaseFingerprint(int calls) {
  std::vector<int> counts;
  for (int i = 0; i < calls; ++i) {
    YieldCounter yields;
    EXPECT_TRUE(IsPrimeProbable(Dec(1000000000193), yields.Hook()));
    counts.push_back(yields.count());
  }
  return counts;
}

TEST_F(IsPrimeProbableTest, ReseedingRepeatsTheBasesAndCallsDrawFreshOnes) {
  SeedProbableGenerator(99);
  const std::vector<int> first = BaseFingerprint(30);
  SeedProbableGenerator(99);
  EXPECT_EQ(BaseFingerprint(30), first);
  // Calls in quick succession must not repeat one set of bases.
  bool varied = false;
  for (int v : first) varied = varied || v != first.front();
  EXPECT_TRUE(varied);
}

TEST(SplitOddPart, MachineWordMatchesDecimalHalvings) {
  std::mt19937_64 rng(64);
  for (int i = 0; i < 3000; ++i) {
    // Values with many trailing zero bits as well as plain ones.
    const int shift = static_cast<int>(rng() % 50);
    const std::uint64_t v = ((rng() >> (shift + 2)) | 1) << shift;
    const Decimal d = Decimal::FromParts(v, 0, false);
    SCOPED_TRACE(d.ToString());
    const detail::OddPart fast = detail::SplitOddPart(d);
    const detail::OddPart slow = detail::SplitOddPartPlain(d);
    ASSERT_EQ(fast.s, slow.s);
    ASSERT_EQ(fast.s, shift);
    ASSERT_EQ(fast.d, slow.d);
  }
  // Not whole: the decimal halvings decide (2.5 / 2 has a fraction at once).
  const detail::OddPart fraction = detail::SplitOddPart(Decimal::Parse("2.5"));
  EXPECT_EQ(fraction.s, 0);
  EXPECT_EQ(fraction.d, Decimal::Parse("2.5"));
  for (const Decimal zero : {Decimal(), Decimal::Parse("0.0")}) {
    ExpectNumericError(NumericErrorKind::kOverflow, [&] { detail::SplitOddPart(zero); });
  }
}

}  // namespace
}  // namespace velk
