// IsPrimeTrial: the literal figures, and the machine-integer path against
// the plain decimal loop.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "number/IsPrimeTrial.h"
#include "number/NumericError.h"
#include "testing/ExpectNumericError.h"
#include "testing/PrimeOracles.h"

namespace velk {
namespace {

using testing::ExpectNumericError;

Number D(const char* text) {
  return Number::Dec(Decimal::Parse(text));
}

struct TrialCase {
  const char* name;
  Number n;
  bool prime;
};

// Test names and messages show the case's name, not its bytes.
void PrintTo(const TrialCase& c, std::ostream* os) {
  *os << c.name;
}

class TrialTable : public ::testing::TestWithParam<TrialCase> {};

TEST_P(TrialTable, FastAndPlainAgree) {
  const TrialCase& c = GetParam();
  EXPECT_EQ(IsPrimeTrial(c.n), c.prime) << c.n.ToString();
  EXPECT_EQ(IsPrimeTrialPlain(c.n), c.prime) << c.n.ToString();
}

INSTANTIATE_TEST_SUITE_P(
    Figures, TrialTable,
    ::testing::Values(
        TrialCase{"One", Number::Double(1), true}, TrialCase{"Two", Number::Double(2), true},
        TrialCase{"Three", Number::Double(3), true},
        TrialCase{"TwoAndHalf", Number::Double(2.5), true},
        TrialCase{"LargestPrimeBelowMillion", Number::Double(999983), true},
        TrialCase{"Zero", Number::Double(0), false}, TrialCase{"Four", Number::Double(4), false},
        TrialCase{"Nine", Number::Double(9), false},
        TrialCase{"TwentyFive", Number::Int16(25), false},
        TrialCase{"MinusFour", Number::Double(-4), false},
        // The square of 999983: found only at the last divisor, the limit itself.
        TrialCase{"SquareOfLargePrime", Number::Double(999966000289.0), false},
        TrialCase{"DecimalTwo", D("2.000"), true}, TrialCase{"Empty", Number(), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IsPrimeTrial, NegativeOddFailsFromTheRoot) {
  for (const Number& n :
       {Number::Double(-3), Number::Int16(-3), D("-7"), Number::Double(-2.5), Number::Bool(true)}) {
    SCOPED_TRACE(n.ToString());
    for (bool (*fn)(Number) : {IsPrimeTrial, IsPrimeTrialPlain}) {
      ExpectNumericError(NumericErrorKind::kInvalidArgument, [&] { fn(n); });
    }
  }
}

TEST(IsPrimeTrial, LargePrimeBelowTenTo12) {
  // Too slow for the plain loop in every run.
  EXPECT_TRUE(IsPrimeTrial(Number::Double(999999999989.0)));
  EXPECT_FALSE(IsPrimeTrial(Number::Double(999999999991.0)));  // 757 * 1321 * 1000003
}

// Values on which both versions must agree: primes and squares of primes,
// products near the limit, edge values and every kind.
std::vector<Number> AgreementValues() {
  std::vector<Number> values;
  for (int i = -4; i <= 3000; ++i) {
    if (i < 0 && i % 2 != 0) continue;  // negative odd values fail; tested above
    values.push_back(Number::Double(i));
  }
  const int primes[] = {3, 5, 7, 11, 13, 31, 97, 101, 997, 1009, 9973, 10007, 65521, 65537};
  for (int p : primes) {
    values.push_back(Number::Double(static_cast<double>(p) * p));
    values.push_back(Number::Double(static_cast<double>(p) * p + 2));
    values.push_back(Number::Int32(p * 7));
  }
  values.push_back(Number::Double(999966000289.0));
  values.push_back(Number::Double(1000003.0 * 1000003.0));  // a square above 10^12
  values.push_back(Number::Double(4294967291.0));           // largest prime below 2^32
  values.push_back(Number::Double(4294967297.0));           // 641 * 6700417
  values.push_back(Number::Double(4294836225.0));           // 65535^2
  values.push_back(Number::Int16(32767));
  values.push_back(Number::Int16(-32768));
  values.push_back(Number::Bool(false));
  for (const char* d : {"7.0", "49.00", "2.5", "1000000007", "12.34", "0.5", "35.0000000000001"}) {
    values.push_back(D(d));
  }
  // Doubles of 16 and more digits go through their 15-digit decimal, while
  // the limit is the root of the double itself.
  for (double v : {1e15 + 1, 1e15 + 3, 1125899906842624.0, 1234567890123457.0, 1.5e16 + 1,
                   9007199254740993.0, 1e17 + 7}) {
    values.push_back(Number::Double(v));
  }
  for (double v : {7.5, 9.000000000000002, 3.0000000000000004, 1e14 + 0.5, 123456789.5}) {
    values.push_back(Number::Double(v));
  }
  values.push_back(Number::Single(49.0f));
  values.push_back(Number::Single(97.0f));
  return values;
}

TEST(IsPrimeTrial, FastPathAgreesWithPlainLoop) {
  for (const Number& n : AgreementValues()) {
    SCOPED_TRACE(n.ToString());
    ASSERT_EQ(IsPrimeTrial(n), IsPrimeTrialPlain(n));
  }
}

TEST(IsPrimeTrial, FastPathAgreesOnRandomOddNumbers) {
  // Odd numbers with small factors or none, in each division regime:
  // 32-bit, double-quotient and 64-bit.
  std::mt19937_64 rng(1009);
  const std::uint64_t ranges[] = {1000000, 100000000, 10000000000ULL};
  for (std::uint64_t range : ranges) {
    for (int i = 0; i < 200; ++i) {
      const std::uint64_t v = (rng() % range) | 1;
      const Number n = Number::Double(static_cast<double>(v));
      SCOPED_TRACE(n.ToString());
      ASSERT_EQ(IsPrimeTrial(n), IsPrimeTrialPlain(n));
    }
  }
}

TEST(IsPrimeTrial, MachineIntegersMatchSimpleDivision) {
  // Independent oracle: trial division on machine integers.
  std::mt19937_64 rng(2);
  for (int i = 0; i < 12000; ++i) {
    const std::uint64_t v = 3 + 2 * (rng() % (i < 10000 ? 50000000ULL : 500000000000ULL));
    ASSERT_EQ(IsPrimeTrial(Number::Double(static_cast<double>(v))), testing::IsPrimeByDivision(v))
        << v;
  }
}

}  // namespace
}  // namespace velk
