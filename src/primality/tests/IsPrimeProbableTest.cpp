// The randomised primality test, with its generator seeded so that every
// run draws the same bases. Primes must pass in every call; composites,
// Carmichael numbers and strong pseudoprimes to small bases must fail. Both
// routes (machine words and the literal hexadecimal text) are held to that,
// and the machine words to the literal route's answers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "number/Decimal.h"
#include "number/Number.h"
#include "number/NumericError.h"
#include "primality/IsPrimeProbable.h"
#include "primality/ProbableBase.h"
#include "primality/StrongTrial64.h"
#include "testing/ExpectNumericError.h"
#include "testing/PrimeOracles.h"

namespace velk {
namespace {

using testing::ExpectNumericError;

using u128 = unsigned __int128;

using testing::IsPrimeByDivision;
using testing::IsPrimeByFixedBases;
using testing::StrongLiarRich;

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

using ProbableFn = bool (*)(Number);

struct Route {
  const char* name;
  ProbableFn test;
  std::uint64_t window = 6000;  // numbers of the window tests
};

const Route kRoutes[] = {
    {"MachineWords", static_cast<ProbableFn>(&IsPrimeProbable)},
    {"Literal", &IsPrimeProbablePlain},
    // Every number through the text route, no answer by division.
    {"Text", &IsPrimeProbableText, 2000},
};

void PrintTo(const Route& r, std::ostream* os) {
  *os << r.name;
}

// The behaviours both routes must have.
class ProbableRoute : public ::testing::TestWithParam<Route> {
 protected:
  void SetUp() override { SeedProbableGenerator(0x5EED'0001); }
  bool Test(Number n) const { return GetParam().test(n); }
};

TEST_P(ProbableRoute, PrimesPassInEveryCall) {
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
    for (int i = 0; i < c.calls; ++i) ASSERT_TRUE(Test(c.n)) << "call " << i;
  }
}

TEST_F(IsPrimeProbableTest, OracleNumbersArePrime) {
  for (std::uint64_t p : {1000000000039ull, 1000000000193ull, 4503599627370449ull}) {
    EXPECT_TRUE(IsPrimeByDivision(p)) << p;
  }
  EXPECT_TRUE(IsPrimeByFixedBases(9007199254740881ull));
}

TEST_P(ProbableRoute, MatchesTrialDivisionOnAWindowAboveTenToTwelve) {
  const std::uint64_t from = 1000000000000ull;
  int primes = 0;
  for (std::uint64_t v = from; v <= from + GetParam().window; ++v) {
    const bool prime = IsPrimeByDivision(v);
    primes += prime ? 1 : 0;
    ASSERT_EQ(Test(Dec(v)), prime) << v;
  }
  EXPECT_GT(primes, static_cast<int>(GetParam().window / 40));  // about 1 in ln(10^12) = 27.6
}

TEST_P(ProbableRoute, MatchesFixedBaseTestOnAWindowNearTwoToThe52) {
  const std::uint64_t from = (std::uint64_t{1} << 52) - GetParam().window / 2;
  for (std::uint64_t v = from; v <= from + GetParam().window; ++v) {
    ASSERT_EQ(Test(Dec(v)), IsPrimeByFixedBases(v)) << v;
  }
}

TEST_P(ProbableRoute, CompositesFailInEveryCall) {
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
    for (int i = 0; i < 60; ++i) ASSERT_FALSE(Test(c.n)) << "call " << i;
  }
}

// 1000067795191 = 707131 * 1414261 passes a strong trial for a quarter of
// all bases, so five trials in a row pass about once in 1024 calls. With a
// seed whose five draws all pass, the trials still run (five draws taken)
// and the confirmation answers for the composite.
TEST_P(ProbableRoute, FiveTrialsPassedByACompositeAreOverruled) {
  const std::uint64_t n = 1000067795191ull;
  const StrongTrial64 trial(n);
  std::uint64_t seed = 0;
  std::uint32_t sixthDraw = 0;
  for (std::uint64_t candidate = 1; seed == 0; ++candidate) {
    ASSERT_LT(candidate, 100000u) << "no seed whose five draws pass";
    SeedProbableGenerator(candidate);
    bool all = true;
    for (int j = 0; j < 5 && all; ++j) {
      all = trial.Passes(ProbableBase(n, trial.D(), DrawProbableBits()));
    }
    if (all) {
      seed = candidate;
      sixthDraw = DrawProbableBits();
    }
  }
  SeedProbableGenerator(seed);
  EXPECT_FALSE(Test(Dec(n))) << "seed " << seed;
  EXPECT_EQ(DrawProbableBits(), sixthDraw) << "the five trials drew their bases";
}

TEST_P(ProbableRoute, OneFailsWithOverflow) {
  ExpectNumericError(NumericErrorKind::kOverflow, [this] { Test(Dec(1)); });
}

// The 24 bits that the next trial would draw, after each of `calls` calls:
// where the stream stands.
std::vector<std::uint32_t> DrawTrace(ProbableFn test, Number n, int calls) {
  std::vector<std::uint32_t> trace;
  for (int i = 0; i < calls; ++i) {
    test(n);
    trace.push_back(DrawProbableBits());
  }
  return trace;
}

// After each literal call of the prime 1000000000193 (five bases drawn),
// the draw that follows: a fingerprint of the bases drawn.
std::vector<std::uint32_t> BaseFingerprint(int calls) {
  return DrawTrace(&IsPrimeProbablePlain, Dec(1000000000193), calls);
}

TEST_F(IsPrimeProbableTest, ReseedingRepeatsTheBasesAndCallsDrawFreshOnes) {
  SeedProbableGenerator(99);
  const std::vector<std::uint32_t> first = BaseFingerprint(30);
  SeedProbableGenerator(99);
  EXPECT_EQ(BaseFingerprint(30), first);
  // Calls in quick succession must not repeat one set of bases.
  bool varied = false;
  for (const std::uint32_t v : first) varied = varied || v != first.front();
  EXPECT_TRUE(varied);
}

INSTANTIATE_TEST_SUITE_P(Routes, ProbableRoute, ::testing::ValuesIn(kRoutes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IsPrimeProbableTest, MachineWordsReseedingRepeatsTheDrawsAndCallsDrawOn) {
  const ProbableFn words = kRoutes[0].test;
  SeedProbableGenerator(99);
  const std::vector<std::uint32_t> first = DrawTrace(words, Dec(1000000000193), 30);
  SeedProbableGenerator(99);
  EXPECT_EQ(DrawTrace(words, Dec(1000000000193), 30), first);
  bool varied = false;
  for (const std::uint32_t v : first) varied = varied || v != first.front();
  EXPECT_TRUE(varied);
}

// Carmichael numbers (6k+1)(12k+1)(18k+1) with all three factors prime.
std::vector<std::uint64_t> Carmichael(std::uint64_t fromK, int count) {
  std::vector<std::uint64_t> out;
  for (std::uint64_t k = fromK; static_cast<int>(out.size()) < count; ++k) {
    if (IsPrimeByDivision(6 * k + 1) && IsPrimeByDivision(12 * k + 1) &&
        IsPrimeByDivision(18 * k + 1)) {
      out.push_back((6 * k + 1) * (12 * k + 1) * (18 * k + 1));
    }
  }
  return out;
}

std::vector<std::uint64_t> Primes(std::uint64_t from, int count) {
  std::vector<std::uint64_t> out;
  for (std::uint64_t n = from | 1; static_cast<int>(out.size()) < count; n += 2) {
    if (IsPrimeByFixedBases(n)) out.push_back(n);
  }
  return out;
}

// What the scan hands the test: numbers with no factor below 2^16.
std::vector<std::uint64_t> SieveSurvivors(std::uint64_t from, int count) {
  std::vector<std::uint64_t> out;
  for (std::uint64_t n = from | 1; static_cast<int>(out.size()) < count; n += 2) {
    if (!testing::HasFactorUpTo(n, 65536)) out.push_back(n);
  }
  return out;
}

std::vector<std::uint64_t> Consecutive(std::uint64_t from, std::uint64_t to) {
  std::vector<std::uint64_t> out;
  for (std::uint64_t n = from; n <= to; ++n) out.push_back(n);
  return out;
}

struct NumberClass {
  const char* name;
  std::vector<std::uint64_t> numbers;
};

// An answer of one call, or the kind of NumericError it threw.
std::string Outcome(ProbableFn test, Number n) {
  try {
    return test(n) ? "prime" : "composite";
  } catch (const NumericError& e) {
    return "error " + std::string(testing::KindName(e.Kind()));
  }
}

TEST(ProbableRoutes, MachineWordsGiveTheLiteralAnswers) {
  constexpr std::uint64_t kTwoTo53 = std::uint64_t{1} << 53;
  std::mt19937_64 rng(2053);
  // A composite that takes the later trials, then a prime: each answer
  // stands whatever the draws before it.
  std::vector<std::uint64_t> liarThenPrime;
  const std::vector<std::uint64_t> liars = StrongLiarRich(707107, 60);
  const std::vector<std::uint64_t> primes = Primes(1000000000000, 60);
  for (std::size_t i = 0; i < liars.size() && i < primes.size(); ++i) {
    liarThenPrime.push_back(liars[i]);
    liarThenPrime.push_back(primes[i]);
  }
  std::vector<std::uint64_t> seededOdd;
  for (int i = 0; i < 3000; ++i)
    seededOdd.push_back((1000000000000 + rng() % (kTwoTo53 - 1000000000000)) | 1);
  const NumberClass classes[] = {
      {"SmallNumbers", Consecutive(2, 3000)},
      {"AroundTwoToThe31",
       Consecutive((std::uint64_t{1} << 31) - 300, (std::uint64_t{1} << 31) + 300)},
      {"PrimesFromTenToTwelve", Primes(1000000000000, 150)},
      {"PrimesFrom4e14", Primes(400000000000000, 150)},
      {"PrimesBelowTwoToThe53", Primes(kTwoTo53 - 20000000, 150)},
      {"SurvivorsFromTenToTwelve", SieveSurvivors(1000000000000, 400)},
      {"SurvivorsFrom4e14", SieveSurvivors(400000000000000, 400)},
      {"SurvivorsBelowTwoToThe53", SieveSurvivors(kTwoTo53 - 20000000, 400)},
      {"SeededOddFromTenToTwelve", seededOdd},
      {"LargestBelowTwoToThe53", Consecutive(kTwoTo53 - 600, kTwoTo53 - 1)},
      {"Carmichael", Carmichael(5000, 40)},
      {"StrongPseudoprimes", {3215031751, 2152302898747, 3474749660383, 341550071728321}},
      {"LiarRichNearTenToTwelve", StrongLiarRich(707107, 60)},
      {"LiarRichBelowTwoToThe53", StrongLiarRich(67000000, 30)},
      {"LiarRichEachBeforeAPrime", liarThenPrime},
  };
  const ProbableFn words = kRoutes[0].test;
  // Composites that pass a trial for some of their bases: the case where
  // the exact test has a say after trial 1.
  std::mt19937 bits(53);
  int trialOneLiars = 0;
  for (const NumberClass& c : classes) {
    SCOPED_TRACE(c.name);
    // Three rounds over the class, so that every number meets several bases.
    for (const std::uint64_t seed : {1u, 2u, 3u}) {
      SeedProbableGenerator(seed);
      std::vector<std::string> literal;
      for (const std::uint64_t n : c.numbers)
        literal.push_back(Outcome(&IsPrimeProbablePlain, Dec(n)));

      SeedProbableGenerator(seed);
      for (std::size_t i = 0; i < c.numbers.size(); ++i) {
        const std::uint64_t n = c.numbers[i];
        ASSERT_EQ(Outcome(words, Dec(n)), literal[i]) << n;
        if (literal[i] == "composite" && n % 2 == 1 && n < kProbableBaseLimit) {
          const StrongTrial64 trial(n);
          if (trial.Passes(ProbableBase(n, trial.D(), bits() % kProbableBitsLimit))) {
            ++trialOneLiars;
          }
        }
      }

      // The scan's integer entry as well.
      SeedProbableGenerator(seed);
      for (std::size_t i = 0; i < c.numbers.size(); ++i) {
        ASSERT_EQ(IsPrimeProbable(c.numbers[i]) ? "prime" : "composite", literal[i])
            << c.numbers[i];
      }
    }
  }
  EXPECT_GT(trialOneLiars, 50);
}

TEST(ProbableRoutes, NumbersOutsideTheMachineWordsTakeTheLiteralRoute) {
  struct Case {
    const char* name;
    Number n;
    const char* outcome;
    bool literal;  // outside the machine words: the same draws as the literal route
  };
  const Case cases[] = {
      {"Zero", Dec(0), "error invalid argument", true},
      {"One", Dec(1), "error overflow", true},
      {"Two", Dec(2), "prime", true},
      {"Negative", Number::Int16(-7), "error invalid argument", true},
      // Whatever the literal route makes of it (the scan never asks).
      {"NotWhole", Dec("1000000000039.5"), nullptr, true},
      {"WholeWithScale", Dec("1000000000039.000"), "prime", false},
      {"DoubleBeyondTheDecimalRange", Number::Double(1e30), "error overflow", true},
      {"TwoToThe53", Number::Double(9007199254740992.0), "composite", true},
      {"PrimeAboveTwoToThe53", Dec(9007199254740997), "prime", true},
      {"Int32Prime", Number::Int32(2147483647), "prime", false},
      {"SinglePrime", Number::Single(7919.0f), "prime", false},
      {"MersenneBeyond64Bits", Dec("618970019642690137449562111"), "prime", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SeedProbableGenerator(5);
    const std::string literal = Outcome(&IsPrimeProbablePlain, c.n);
    if (c.outcome != nullptr) {
      EXPECT_EQ(literal, c.outcome);
    }
    const std::uint32_t literalNext = DrawProbableBits();
    SeedProbableGenerator(5);
    EXPECT_EQ(Outcome(kRoutes[0].test, c.n), literal);
    if (c.literal) {
      EXPECT_EQ(DrawProbableBits(), literalNext);
    }
  }
  // The integer entry below 3 and from 2^53 on.
  EXPECT_EQ(Outcome([](Number) { return IsPrimeProbable(std::uint64_t{1}); }, Dec(1)),
            "error overflow");
  EXPECT_TRUE(IsPrimeProbable(std::uint64_t{2}));
  EXPECT_TRUE(IsPrimeProbable(std::uint64_t{9007199254740997}));
  EXPECT_FALSE(IsPrimeProbable(std::uint64_t{9007199254740993}));  // 3 * 107 * 28059810762433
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

// IsPrimeProbableRun against the calls one after the other: the same
// answers, over runs of survivors (the short ranges' case: every prime
// passes trial 1 and goes on alone), with liar-rich composites (composites
// that pass trial 1), with numbers answered at once or outside the machine
// words, and with a seed per number (as the workers' tests seed them).
// Where no composite passes trial 1 the run draws the calls' bases, so the
// stream stands at the same place after it. A composite that passes draws
// four bases more, after the run's later numbers drew theirs for trial 1,
// so they meet other bases than in their calls and a liar among them may
// pass where its call failed (or the reverse); with seeds the stream
// stands where the last seed drawn on left it.
struct RunCase {
  const char* name;
  std::vector<std::uint64_t> numbers;
  bool seeded;
  bool sameStream;
};

void PrintTo(const RunCase& c, std::ostream* os) {
  *os << c.name;
}

class ProbableRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(ProbableRun, SameAsTheCallsOneByOne) {
  const RunCase& c = GetParam();
  std::vector<std::uint64_t> seeds;
  if (c.seeded) {
    for (std::size_t i = 0; i < c.numbers.size(); ++i) seeds.push_back(1000 + 7 * i);
  }
  for (const std::uint64_t seed : {11u, 12u, 13u}) {
    SCOPED_TRACE(seed);
    SeedProbableGenerator(seed);
    std::vector<bool> expected;
    for (std::size_t i = 0; i < c.numbers.size(); ++i) {
      if (!seeds.empty()) SeedProbableGenerator(seeds[i]);
      expected.push_back(IsPrimeProbable(c.numbers[i]));
    }
    const std::uint32_t nextAfterCalls = DrawProbableBits();

    SeedProbableGenerator(seed);
    const std::unique_ptr<bool[]> answers(new bool[c.numbers.size()]);
    IsPrimeProbableRun(c.numbers, seeds, {answers.get(), c.numbers.size()});
    for (std::size_t i = 0; i < c.numbers.size(); ++i) {
      ASSERT_EQ(answers[i], expected[i]) << c.numbers[i];
    }
    if (c.sameStream) {
      EXPECT_EQ(DrawProbableBits(), nextAfterCalls);
    }
  }
}

std::vector<std::uint64_t> Interleaved(const std::vector<std::uint64_t>& a,
                                       const std::vector<std::uint64_t>& b) {
  std::vector<std::uint64_t> out;
  for (std::size_t i = 0; i < a.size() || i < b.size(); ++i) {
    if (i < a.size()) out.push_back(a[i]);
    if (i < b.size()) out.push_back(b[i]);
  }
  return out;
}

const RunCase kRunCases[] = {
    {"SurvivorsFrom1e12", SieveSurvivors(1000000000000, 3000), false, true},
    {"SurvivorsFrom4e14", SieveSurvivors(400000000000000, 2000), false, true},
    {"SurvivorsBelow2To53", SieveSurvivors((std::uint64_t{1} << 53) - 200000, 2000), false, true},
    {"LiarRichAmongSurvivors",
     Interleaved(StrongLiarRich(707107, 60), SieveSurvivors(1000000000000, 600)), false, false},
    {"AnsweredAtOnceAndOutsideTheWords",
     Interleaved(Consecutive(1000000000000, 1000000000300),
                 {2, 3, 4, 9, std::uint64_t{1} << 53, (std::uint64_t{1} << 53) + 1}),
     false, true},
    {"SeededPerNumber",
     Interleaved(StrongLiarRich(707107, 40), SieveSurvivors(400000000000000, 600)), true, false},
};

INSTANTIATE_TEST_SUITE_P(Runs, ProbableRun, ::testing::ValuesIn(kRunCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velk
