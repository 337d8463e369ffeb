// Decimal: exact arithmetic checked against an independent exact oracle
// (Boost.Multiprecision rationals), plus the fixed figures of the type.
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/multiprecision/cpp_int.hpp>
#include <cmath>
#include <optional>
#include <random>
#include <string>

#include "number/Decimal.h"
#include "number/NumericError.h"
#include "testing/ExpectNumericError.h"

namespace velk {
namespace {

using testing::ExpectNumericError;

using boost::multiprecision::cpp_int;
using boost::multiprecision::cpp_rational;
using u128 = Decimal::u128;

const cpp_int kMax = (cpp_int(1) << 96) - 1;

cpp_int ToCppInt(u128 v) {
  return (cpp_int(static_cast<std::uint64_t>(v >> 64)) << 64) + static_cast<std::uint64_t>(v);
}

cpp_int Pow10(int k) {
  cpp_int r = 1;
  for (int i = 0; i < k; ++i) r *= 10;
  return r;
}

cpp_rational ToRational(Decimal d) {
  cpp_rational r(ToCppInt(d.Magnitude()), Pow10(d.Scale()));
  return d.IsNegative() ? cpp_rational(-r) : r;
}

// round(|x| * 10^scale), halves to even.
cpp_int RoundHalfEven(const cpp_rational& x, int scale) {
  const cpp_rational scaled = abs(x) * Pow10(scale);
  const cpp_int n = numerator(scaled);
  const cpp_int d = denominator(scaled);
  cpp_int q = n / d;
  const cpp_int twice = (n % d) * 2;
  if (twice > d || (twice == d && (q & 1) != 0)) ++q;
  return q;
}

// The expected result: the exact value when it fits, else rounded to the
// largest scale (at most 28) whose magnitude fits 96 bits; none on overflow.
std::optional<cpp_rational> Expected(const cpp_rational& exact) {
  // With d integer digits, scale 30 - d already needs 30 digits: start below it.
  const cpp_int whole = abs(cpp_int(numerator(exact))) / denominator(exact);
  const int digits = whole == 0 ? 0 : static_cast<int>(whole.str().size());
  const int start = digits == 0 ? 28 : std::min(28, 29 - digits);
  for (int scale = start; scale >= 0; --scale) {
    const cpp_int m = RoundHalfEven(exact, scale);
    if (m <= kMax) {
      cpp_rational r(m, Pow10(scale));
      return exact < 0 ? cpp_rational(-r) : r;
    }
  }
  return std::nullopt;
}

// Operands of every digit count from 1 to 29 and every scale.
Decimal RandomDecimal(std::mt19937_64& rng) {
  const int digits = 1 + static_cast<int>(rng() % 29);
  u128 mag = 0;
  for (int i = 0; i < digits; ++i) mag = mag * 10 + rng() % 10;
  if (mag > Decimal::kMaxMagnitude) mag %= Decimal::kMaxMagnitude;
  // Mostly scales that fit the digits, sometimes any scale.
  const int scale =
      static_cast<int>(rng() % 3 == 0 ? rng() % 29 : rng() % (digits < 29 ? digits : 29));
  return Decimal::FromParts(mag, scale, (rng() & 1) != 0);
}

// One row per operation: the Decimal operator and the exact rational one.
struct Operation {
  const char* name;
  Decimal (*decimal)(Decimal, Decimal);
  cpp_rational (*exact)(const cpp_rational&, const cpp_rational&);
  bool divides;  // a zero divisor fails instead
};

const Operation kAdd = {
    "+", [](Decimal a, Decimal b) { return a + b; },
    [](const cpp_rational& x, const cpp_rational& y) -> cpp_rational { return x + y; }, false};
const Operation kSub = {
    "-", [](Decimal a, Decimal b) { return a - b; },
    [](const cpp_rational& x, const cpp_rational& y) -> cpp_rational { return x - y; }, false};
const Operation kMul = {
    "*", [](Decimal a, Decimal b) { return a * b; },
    [](const cpp_rational& x, const cpp_rational& y) -> cpp_rational { return x * y; }, false};
const Operation kDiv = {
    "/", [](Decimal a, Decimal b) { return a / b; },
    [](const cpp_rational& x, const cpp_rational& y) -> cpp_rational { return x / y; }, true};
const Operation kOperations[] = {kAdd, kSub, kMul, kDiv};

void CheckAgainstOracle(Decimal a, Decimal b, const Operation& op) {
  if (op.divides && b.IsZero()) {
    EXPECT_THROW(op.decimal(a, b), NumericError);
    return;
  }
  const std::optional<cpp_rational> want = Expected(op.exact(ToRational(a), ToRational(b)));
  const std::string where = a.ToString() + " " + op.name + " " + b.ToString();
  try {
    const Decimal got = op.decimal(a, b);
    ASSERT_TRUE(want.has_value()) << where << " gave " << got.ToString() << ", want overflow";
    ASSERT_EQ(ToRational(got), *want) << where << " gave " << got.ToString();
  } catch (const NumericError& e) {
    ASSERT_FALSE(want.has_value()) << where << " threw " << e.what();
    ASSERT_EQ(e.Kind(), NumericErrorKind::kOverflow) << where;
  }
}

TEST(DecimalOracle, RandomOperandsAllOperations) {
  std::mt19937_64 rng(424242);
  for (int i = 0; i < 10000; ++i) {
    const Decimal a = RandomDecimal(rng);
    const Decimal b = RandomDecimal(rng);
    for (const Operation& op : kOperations) CheckAgainstOracle(a, b, op);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(DecimalOracle, IntegersOfFifteenDigitsOrFewer) {
  // The shape the scan produces: integral operands below 10^15.
  std::mt19937_64 rng(15);
  for (int i = 0; i < 5000; ++i) {
    const auto a = static_cast<std::int64_t>(rng() % 1000000000000000ULL);
    const auto b =
        static_cast<std::int64_t>(1 + rng() % (i % 2 == 0 ? 1000ULL : 1000000000000000ULL));
    for (const Operation& op : kOperations) {
      CheckAgainstOracle(Decimal::FromInt(a), Decimal::FromInt(b), op);
    }
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(DecimalOracle, EdgeOperands) {
  const Decimal max = Decimal::FromParts(Decimal::kMaxMagnitude, 0, false);
  const Decimal edge[] = {
      Decimal(),
      Decimal::FromInt(1),
      Decimal::FromInt(-1),
      Decimal::FromInt(3),
      Decimal::FromInt(7),
      max,
      max.Negated(),
      Decimal::FromParts(Decimal::kMaxMagnitude, 28, false),  // 7.92...
      Decimal::FromParts(Decimal::kMaxMagnitude - 1, 0, true),
      Decimal::FromParts(1, 28, false),  // 10^-28
      Decimal::FromParts(5, 28, true),
      Decimal::FromParts(u128{1} << 95, 0, false),
      Decimal::FromParts(Decimal::kMaxMagnitude / 10, 1, false),
      Decimal::FromParts(99999999999999999ULL, 14, false),
      Decimal::FromParts(u128{10000000000000000000ULL} * 1000000000ULL, 27, false),  // 10
      Decimal::FromParts(5, 1, false),                                               // 0.5
      Decimal::FromParts(15, 1, true),                                               // -1.5
  };
  for (Decimal a : edge) {
    for (Decimal b : edge) {
      for (const Operation& op : kOperations) CheckAgainstOracle(a, b, op);
    }
  }
}

TEST(DecimalOracle, ResultsAtTheRoundingBoundary) {
  // Products and quotients with 28 to 30 significant digits: the last digit
  // is rounded, ties to even.
  std::mt19937_64 rng(2829);
  for (int i = 0; i < 8000; ++i) {
    const u128 a = (u128{rng()} << 32 | (rng() & 0xFFFFFFFF)) % Decimal::kMaxMagnitude;
    const u128 b = 1 + rng() % 100000;
    const int sa = static_cast<int>(rng() % 29);
    const int sb = static_cast<int>(rng() % 6);
    const Decimal x = Decimal::FromParts(a, sa, false);
    const Decimal y = Decimal::FromParts(b, sb, (rng() & 1) != 0);
    CheckAgainstOracle(x, y, kMul);
    CheckAgainstOracle(x, y, kDiv);
    CheckAgainstOracle(y, x, kDiv);
    CheckAgainstOracle(x, y, kAdd);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(DecimalOracle, DivisorsAtTheLimitsOfTheShortDivision) {
  // Divisors just below and above 2^50 and 2^64 switch between the ways the
  // quotient's digits are produced; dividends near multiples of them give
  // remainders close to 0 and to the divisor, where a digit estimate errs.
  const u128 divisors[] = {1,
                           3,
                           7,
                           999983,
                           999999999999989ULL,
                           (u128{1} << 50) - 1,
                           u128{1} << 50,
                           (u128{1} << 50) + 1,
                           (u128{1} << 53) - 1,
                           (u128{1} << 64) - 1,
                           u128{1} << 64,
                           (u128{1} << 64) + 1};
  std::mt19937_64 rng(5050);
  for (const u128 d : divisors) {
    for (int i = 0; i < 300; ++i) {
      const u128 k = rng() % 1000000000000ULL;
      const int offset = static_cast<int>(rng() % 5) - 2;
      u128 n = k * d;
      if (n > Decimal::kMaxMagnitude) n %= Decimal::kMaxMagnitude;
      n = offset < 0 && n < 2 ? n : static_cast<u128>(static_cast<__int128>(n) + offset);
      if (n > Decimal::kMaxMagnitude) n = Decimal::kMaxMagnitude;
      const int sn = static_cast<int>(rng() % 4);
      const int sd = static_cast<int>(rng() % 4);
      CheckAgainstOracle(Decimal::FromParts(n, sn, false), Decimal::FromParts(d, sd, false), kDiv);
      CheckAgainstOracle(Decimal::FromParts(d, sd, true), Decimal::FromParts(n, sn, false), kDiv);
    }
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(DecimalOracle, EveryProperFractionWithSmallDenominator) {
  // Terminating quotients such as 3 / 15 are where a digit estimate that
  // falls one short must be corrected to an exact result.
  for (int b = 1; b <= 120; ++b) {
    for (int a = 1; a < b; ++a) {
      CheckAgainstOracle(Decimal::FromInt(a), Decimal::FromInt(b), kDiv);
      CheckAgainstOracle(Decimal::FromInt(a * 1000003), Decimal::FromInt(b), kDiv);
    }
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(Decimal, OverflowAtTheRangeLimit) {
  const Decimal max = Decimal::FromParts(Decimal::kMaxMagnitude, 0, false);
  const Decimal one = Decimal::FromInt(1);
  EXPECT_EQ((max - one + one).ToString(), "79228162514264337593543950335");
  EXPECT_EQ((max.Negated() + one - one).ToString(), "-79228162514264337593543950335");
  const struct {
    const char* name;
    Decimal (*op)();
  } cases[] = {
      {"max + 1",
       [] { return Decimal::FromParts(Decimal::kMaxMagnitude, 0, false) + Decimal::FromInt(1); }},
      {"-max - 1",
       [] { return Decimal::FromParts(Decimal::kMaxMagnitude, 0, true) - Decimal::FromInt(1); }},
      {"max * 2",
       [] { return Decimal::FromParts(Decimal::kMaxMagnitude, 0, false) * Decimal::FromInt(2); }},
      {"max / 0.5",
       [] {
         return Decimal::FromParts(Decimal::kMaxMagnitude, 0, false) /
                Decimal::FromParts(5, 1, false);
       }},
      {"parse 2^96", [] { return Decimal::Parse("79228162514264337593543950336"); }},
      {"from parts 2^96", [] { return Decimal::FromParts(Decimal::kMaxMagnitude + 1, 0, false); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectNumericError(NumericErrorKind::kOverflow, [&] { c.op(); });
  }
  // Rounding keeps a value just inside the range in range.
  EXPECT_EQ((Decimal::Parse("79228162514264337593543950334.5")).ToString(),
            "79228162514264337593543950334");
}

TEST(Decimal, DivisionByZeroAndBadInput) {
  ExpectNumericError(NumericErrorKind::kDivisionByZero, [&] { Decimal::FromInt(5) / Decimal(); });
  for (const char* text : {"", "-", ".", "1.2.3", "1e5", " 1", "1,0", "+-1", "abc"}) {
    SCOPED_TRACE(text);
    ExpectNumericError(NumericErrorKind::kInvalidArgument, [&] { Decimal::Parse(text); });
  }
  EXPECT_THROW(Decimal::FromParts(1, 29, false), NumericError);
  EXPECT_THROW(Decimal::FromParts(1, -1, false), NumericError);
}

TEST(Decimal, ParseAndToString) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"0", "0"},
      {"-0", "0"},
      {"+12", "12"},
      {"1.50", "1.50"},
      {".5", "0.5"},
      {"5.", "5"},
      {"-0.05", "-0.05"},
      {"000123.4500", "123.4500"},
      {"0.00000000000000000000000000001", "0.0000000000000000000000000000"},  // 10^-29 rounds to 0
      {"0.00000000000000000000000000005", "0.0000000000000000000000000000"},  // tie to even 0
      {"0.00000000000000000000000000015", "0.0000000000000000000000000002"},  // tie to even 2
      {"1.23456789012345678901234567890123", "1.2345678901234567890123456789"},
      {"7.92281625142643375935439503355", "7.922816251426433759354395034"},
      {"79228162514264337593543950335", "79228162514264337593543950335"},
      {"12345678901234567890.123456789", "12345678901234567890.123456789"},
      {"1234567890123456789012345678.9", "1234567890123456789012345678.9"},
      {"12345678901234567890123456789.5", "12345678901234567890123456790"},  // rounds up, scale 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Decimal::Parse(c.text).ToString(), c.expected);
  }
}

TEST(Decimal, FloorAbsCompare) {
  const struct {
    const char* value;
    const char* floor;
  } floors[] = {{"-1.5", "-2"},  {"1.5", "1"},   {"-2", "-2"},     {"-0.0001", "-1"},
                {"0.9999", "0"}, {"7.000", "7"}, {"-7.000", "-7"}, {"0", "0"}};
  for (const auto& c : floors) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Decimal::Parse(c.value).Floor().ToString(), c.floor);
  }
  EXPECT_EQ(Decimal::Parse("-3.25").Abs().ToString(), "3.25");
  // Equal values in different representations compare equal; both zeros too.
  EXPECT_TRUE(Decimal::Parse("1.0") == Decimal::Parse("1"));
  EXPECT_TRUE(Decimal::Parse("-0.00") == Decimal());
  EXPECT_TRUE(Decimal().Negated() == Decimal());
  EXPECT_TRUE(Decimal::Parse("-1") < Decimal::Parse("-0.5"));
  EXPECT_TRUE(Decimal::Parse("79228162514264337593543950335") >
              Decimal::Parse("7.9228162514264337593543950335"));
  EXPECT_TRUE(Decimal::Parse("0.0000000000000000000000000001") > Decimal());
}

TEST(Decimal, FloorAndFractionAgainstOracle) {
  std::mt19937_64 rng(1717);
  for (int i = 0; i < 20000; ++i) {
    const Decimal d = RandomDecimal(rng);
    const cpp_rational x = ToRational(d);
    const cpp_int n = numerator(x);
    const cpp_int den = denominator(x);
    cpp_int floor = n / den;  // truncates toward zero
    if (n < 0 && floor * den != n) --floor;
    ASSERT_EQ(ToRational(d.Floor()), cpp_rational(floor)) << d.ToString();
    ASSERT_EQ(ToRational(d.Fraction()), x - floor) << d.ToString();
  }
}

TEST(Decimal, CompareAgainstOracle) {
  std::mt19937_64 rng(31337);
  for (int i = 0; i < 20000; ++i) {
    const Decimal a = RandomDecimal(rng);
    // Every other pair holds the same value in another scale.
    Decimal b = RandomDecimal(rng);
    if (i % 2 == 0 && a.Scale() < 28 && a.Magnitude() <= Decimal::kMaxMagnitude / 10) {
      b = Decimal::FromParts(a.Magnitude() * 10, a.Scale() + 1, a.IsNegative());
    }
    const cpp_rational x = ToRational(a);
    const cpp_rational y = ToRational(b);
    const auto c = a <=> b;
    ASSERT_EQ(c < 0, x < y) << a.ToString() << " vs " << b.ToString();
    ASSERT_EQ(c == 0, x == y) << a.ToString() << " vs " << b.ToString();
  }
}

TEST(Decimal, ToStringAgainstOracle) {
  // The digits of the magnitude with the point `scale` places from the right
  // and at least one digit before it; a minus sign unless the value is 0.
  std::mt19937_64 rng(2929);
  for (int i = 0; i < 20000; ++i) {
    const Decimal d = RandomDecimal(rng);
    std::string digits = ToCppInt(d.Magnitude()).str();
    const auto scale = static_cast<std::size_t>(d.Scale());
    if (digits.size() < scale + 1) digits.insert(0, scale + 1 - digits.size(), '0');
    std::string want = digits.substr(0, digits.size() - scale);
    if (scale > 0) want.append(".").append(digits, digits.size() - scale);
    // Built apart, not want.insert(0, "-"): GCC 12 sees an overlap there (-Wrestrict).
    if (d.IsNegative() && !d.IsZero()) want = std::string(1, '-').append(want);
    ASSERT_EQ(d.ToString(), want);
  }
}

TEST(Decimal, ToDoubleIsNearest) {
  std::mt19937_64 rng(53);
  for (int i = 0; i < 20000; ++i) {
    const Decimal d = RandomDecimal(rng);
    // strtod of the exact digits is correctly rounded: the oracle.
    const double want = std::strtod(d.ToString().c_str(), nullptr);
    ASSERT_EQ(d.ToDouble(), want) << d.ToString();
  }
  EXPECT_EQ(Decimal::Parse("0.1").ToDouble(), 0.1);
  EXPECT_EQ(Decimal::Parse("-79228162514264337593543950335").ToDouble(), -0x1p96);
}

TEST(Decimal, IntegralAndMachineIntegers) {
  std::int64_t v = 0;
  EXPECT_TRUE(Decimal::Parse("-9223372036854775808").TryToInt64(&v));
  EXPECT_EQ(v, INT64_MIN);
  EXPECT_FALSE(Decimal::Parse("9223372036854775808").TryToInt64(&v));
  EXPECT_TRUE(Decimal::Parse("12.000").TryToInt64(&v));
  EXPECT_EQ(v, 12);
  EXPECT_FALSE(Decimal::Parse("12.5").TryToInt64(&v));
  std::uint64_t u = 0;
  EXPECT_TRUE(Decimal::Parse("18446744073709551615").TryToUint64(&u));
  EXPECT_EQ(u, UINT64_MAX);
  EXPECT_FALSE(Decimal::Parse("18446744073709551616").TryToUint64(&u));
  EXPECT_FALSE(Decimal::Parse("-1").TryToUint64(&u));
  EXPECT_EQ(Decimal::FromInt(INT64_MIN).ToString(), "-9223372036854775808");
}

TEST(Decimal, ExactQuotientsKeepFewPlaces) {
  // An exact quotient carries no trailing zeros of its own.
  const struct {
    const char* a;
    const char* b;
    const char* q;
  } cases[] = {
      {"10", "2", "5"},
      {"1", "4", "0.25"},
      {"1", "3", "0.3333333333333333333333333333"},
      {"2", "3", "0.6666666666666666666666666667"},
      {"999966000289", "999983", "999983"},
      {"1000000000000", "7", "142857142857.14285714285714286"},
      {"-7", "2", "-3.5"},
      {"1.50", "0.5", "3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ((Decimal::Parse(c.a) / Decimal::Parse(c.b)).ToString(), c.q);
  }
}

}  // namespace
}  // namespace velk
