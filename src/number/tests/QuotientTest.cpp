// FracPart and FracPartDbl: the fractional part of the exact decimal quotient.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "number/NumericError.h"
#include "number/Quotient.h"
#include "testing/ExpectNumericError.h"

namespace velk {
namespace {

using testing::ExpectNumericError;

// Checks the fractional part of a quotient, taken as the distance down to the next lower integer,
// so the result is at least 0 and below 1 for negative dividends too. A table fixes exact
// decimals, and a random test checks that the result is zero just when the division comes out
// even.
Number D(const char* text) {
  return Number::Dec(Decimal::Parse(text));
}

// -3 by 2 is -1.5, whose floor is -2, leaving 0.5. In the same way -1 by 3 leaves two thirds and
// not one third.
TEST(FracPart, Table) {
  const struct {
    const char* name;
    Number dividend;
    Number divisor;
    const char* expected;
  } cases[] = {
      {"7 by 2", Number::Int16(7), Number::Int16(2), "0.5"},
      {"9 by 3", Number::Int16(9), Number::Int16(3), "0"},
      {"-3 by 2", Number::Int16(-3), Number::Int16(2), "0.5"},
      {"-1 by 3", Number::Int16(-1), Number::Int16(3), "0.6666666666666666666666666667"},
      {"1 by 3", Number::Double(1), Number::Double(3), "0.3333333333333333333333333333"},
      {"double 2.5 by 1", Number::Double(2.5), Number::Int16(1), "0.5"},
      {"empty by 2", Number(), Number::Int16(2), "0"},
      {"decimal by double", D("10.25"), Number::Double(0.5), "0.5"},
      {"root of 10^12+1 by 1", Number::Double(std::sqrt(1e12 + 1)), Number::Int16(1), "0.0000005"},
      {"square by its root", D("999966000289"), Number::Int32(999983), "0"},
      {"prime by its neighbour", D("999999999989"), Number::Int32(999983),
       "0.0002780047260803433658"},
      // 15-digit rounding: the double 10^15 + 1 is taken as 10^15.
      {"10^15 + 1 by 2", Number::Double(1e15 + 1), Number::Int16(2), "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Decimal f = FracPart(c.dividend, c.divisor);
    EXPECT_TRUE(f == Decimal::Parse(c.expected)) << f.ToString();
    // The double version must equal the decimal result converted once, so no tolerance is allowed.
    EXPECT_EQ(FracPartDbl(c.dividend, c.divisor), Decimal::Parse(c.expected).ToDouble());
  }
}

TEST(FracPart, ZeroDivisorFails) {
  for (const Number& zero : {Number::Int16(0), Number(), Number::Double(0.0), D("0.000")}) {
    SCOPED_TRACE(zero.ToString());
    ExpectNumericError(NumericErrorKind::kDivisionByZero,
                       [&] { FracPart(Number::Int16(5), zero); });
    EXPECT_THROW(FracPartDbl(Number::Int16(5), zero), NumericError);
  }
}

TEST(FracPart, ZeroExactlyWhenTheDivisorDivides) {
  // Integral dividends up to 27 digits: the quotient keeps enough places.
  std::mt19937_64 rng(27);
  for (int i = 0; i < 20000; ++i) {
    // Starts at 2 because every integer is a multiple of 1, so an offset of 1 would not spoil the
    // division. Even rounds use small divisors, odd rounds divisors up to about 4 * 10^9.
    const std::uint64_t divisor = 2 + rng() % (i % 2 == 0 ? 1000 : 4000000000ULL);
    const std::uint64_t multiple = rng() % 1000000000000ULL;
    const int offset = static_cast<int>(rng() % 3) - 1;  // -1, 0, +1 around a multiple
    // Computed in Decimal, since the product can reach about 4 * 10^21, beyond 64 bits.
    const Decimal dividend = Decimal::FromInt(static_cast<std::int64_t>(multiple)) *
                                 Decimal::FromInt(static_cast<std::int64_t>(divisor)) +
                             Decimal::FromInt(offset);
    const Decimal f = FracPart(Number::Dec(dividend),
                               Number::Dec(Decimal::FromInt(static_cast<std::int64_t>(divisor))));
    ASSERT_EQ(f.IsZero(), offset == 0) << dividend.ToString() << " by " << divisor;
    ASSERT_TRUE(f >= Decimal() && f < Decimal::FromInt(1)) << f.ToString();
  }
}

}  // namespace
}  // namespace velk
