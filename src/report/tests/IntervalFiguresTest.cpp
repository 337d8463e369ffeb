// The report line's figures against the literal arithmetic: IntervalTexts
// (figures where they are decided) byte for byte against IntervalTextsPlain
// on real intervals, openings that are no squares, the first intervals, and
// an interval whose Log Count the literal rounding decides.
#include <gtest/gtest.h>

#include <boost/multiprecision/cpp_int.hpp>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>

#include "number/Decimal.h"
#include "number/DoubleDigits.h"
#include "number/Number.h"
#include "number/NumericError.h"
#include "report/IntervalFigures.h"
#include "report/IntervalTexts.h"

namespace velk {
namespace {

constexpr std::uint64_t kLastRoot = 94906265;  // the last root whose square is below 2^53

// The count in one of the kinds a prime count takes: 0 a 16-bit integer
// (as far as it reaches), 1 a 32-bit integer, 2 a double.
Number CountOfKind(int kind, std::uint64_t c) {
  switch (kind) {
    case 0:
      return Number::Int16(static_cast<std::int16_t>(c > 32767 ? 32767 : c));
    case 1:
      return Number::Int32(static_cast<std::int32_t>(c > 2147483647 ? 2147483647 : c));
    default:
      return Number::Double(static_cast<double>(c));
  }
}

// FifteenDigitsOf against the number model's conversion: seeded doubles of
// every binade from 1 to 10^15, the two terms the figures convert, the
// neighbours of each power of ten (where the rounding carries into the
// next digit), the binades' ends, and the exact ties (a half above a
// 15-digit integer, to even either way).
TEST(FifteenDigits, AreTheDigitsOfTheDecimalConversion) {
  const auto expectSame = [](double x) {
    ScaledDigits fast;
    const RoundedDigits reference = RoundToDigits(x, 15);
    // From 10^15 - 1/2 the digits round to 10^15, outside the range.
    ASSERT_EQ(FifteenDigitsOf(x, &fast), reference.exponent < 15) << x;
    if (reference.exponent == 15) return;
    ASSERT_EQ(fast.digits, reference.digits) << x;
    ASSERT_EQ(fast.scale, 14 - reference.exponent) << x;
  };
  std::mt19937_64 rng(15);
  for (int i = 0; i < 100000; ++i) {
    const double x = std::ldexp(1.0 + static_cast<double>(rng() >> 12) * 0x1p-52, rng() % 50);
    if (x < 1e15) expectSame(x);
    const double n = 3 + static_cast<double>(rng() % ((std::uint64_t{1} << 53) - 3));
    expectSame(std::log(n));
    const double a = 2 + static_cast<double>(rng() % ((std::uint64_t{1} << 52) - 2));
    expectSame(a / std::log(a));
  }
  for (int k = 0; k <= 15; ++k) {
    const double power = std::pow(10.0, k);
    double x = power;
    for (int step = 0; step < 64; ++step) {
      x = std::nextafter(x, 0.0);
      if (x >= 1 && x < 1e15) expectSame(x);
    }
    x = power;
    for (int step = 0; step < 64 && x < 1e15; ++step, x = std::nextafter(x, 1e300)) expectSame(x);
  }
  for (int b = 0; b < 50; ++b) {
    expectSame(std::ldexp(1.0, b));
    if (b > 0) expectSame(std::nextafter(std::ldexp(1.0, b), 0.0));
  }
  for (int i = 0; i < 1000; ++i) {
    expectSame(static_cast<double>(100000000000000 + rng() % 900000000000000) + 0.5);
  }
  ScaledDigits unused;
  EXPECT_FALSE(FifteenDigitsOf(std::nextafter(1.0, 0.0), &unused));
  EXPECT_FALSE(FifteenDigitsOf(1e15, &unused));
  EXPECT_FALSE(FifteenDigitsOf(std::nextafter(1e15, 0.0), &unused));  // rounds to 10^15
  EXPECT_FALSE(FifteenDigitsOf(std::nan(""), &unused));
}

// A count of the interval's length: its ends now and then, else any.
std::uint64_t SomeCount(std::mt19937_64& rng, std::uint64_t length) {
  switch (rng() % 8) {
    case 0:
      return 0;
    case 1:
      return length;
    default:
      return rng() % (length + 1);
  }
}

struct Texts {
  bool thrown = false;
  bool closed = false;
  std::string line;
  std::string status;
  ReportDoubles figures;  // when closed

  friend bool operator==(const Texts&, const Texts&) = default;
};

template <typename Make>
Texts Run(Make make, Number last, Number count, double value, Decimal n) {
  Texts t;
  try {
    t.closed = make(last, count, value, n, t.line, t.status, t.figures);
  } catch (const NumericError&) {
    t.thrown = true;
  }
  return t;
}

// Both ways to the texts of one interval, and their figures what the line
// reads back as; true when the figures decided it.
bool ExpectSameTexts(Number last, Number count, double value, Decimal n) {
  const auto fastTexts = [](Number l, Number c, double v, Decimal d, std::string& line,
                            std::string& status, ReportDoubles& figures) {
    return IntervalTexts(l, c, v, d, line, status, figures);
  };
  const auto plainTexts = [](Number l, Number c, double v, Decimal d, std::string& line,
                             std::string& status, ReportDoubles& figures) {
    return IntervalTextsPlain(l, c, v, d, line, status, figures);
  };
  const Texts fast = Run(fastTexts, last, count, value, n);
  const Texts plain = Run(plainTexts, last, count, value, n);
  EXPECT_EQ(fast, plain) << last.ToString() << " " << count.ToString() << " " << n.ToString()
                         << "\n  " << fast.line << " | " << fast.status << "\n  " << plain.line
                         << " | " << plain.status;
  if (fast.closed) {
    const std::optional<ReportDoubles> read = ParseReportLine(fast.line);
    EXPECT_TRUE(read && *read == fast.figures)
        << "figures that the line does not show: " << fast.line;
  }
  const bool decided = IntervalFigures(last, count, value, n).has_value();
  // Decided figures are a line of the literal step, never a failure or an
  // empty interval.
  if (decided) {
    EXPECT_TRUE(plain.closed && !plain.thrown) << n.ToString();
  }
  return decided;
}

// The interval of the square k^2, opened at (k - 1)^2, with a seeded count
// of each kind; the number of the kinds that the figures decided.
int ExpectSameTextsAtRoot(std::uint64_t k, std::mt19937_64& rng) {
  const std::uint64_t square = k * k;
  const std::uint64_t opened = (k - 1) * (k - 1);
  const std::uint64_t count = SomeCount(rng, square - opened);
  int decided = 0;
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(::testing::Message() << "root " << k << " kind " << kind);
    decided += ExpectSameTexts(Number::Double(static_cast<double>(opened)),
                               CountOfKind(kind, count), static_cast<double>(square),
                               Decimal::FromInt(static_cast<std::int64_t>(square)))
                   ? 1
                   : 0;
  }
  // --resume's rebuild of the same line.
  std::string line;
  std::string status;
  IntervalTextsPlain(Number::Double(static_cast<double>(opened)), PrimeCountNumber(count),
                     static_cast<double>(square),
                     Decimal::FromInt(static_cast<std::int64_t>(square)), line, status);
  EXPECT_EQ(IntervalLine(opened, square, count), line) << k;
  return decided;
}

TEST(IntervalFigures, EveryIntervalOfTheSquaresUpToTenToTheSeven) {
  std::mt19937_64 rng(20261225);
  int decided = 0;
  int all = 0;
  for (std::uint64_t k = 2; k * k <= 10000000; ++k) {
    decided += ExpectSameTextsAtRoot(k, rng);
    all += 3;
  }
  // Only 4 (opened at 1) and the rare Log Count too close to an integer
  // take the literal arithmetic.
  EXPECT_GE(decided, all - all / 100) << decided << " of " << all;
}

TEST(IntervalFigures, SeededRootsUpToTheCounterEnd) {
  std::mt19937_64 rng(53);
  int decided = 0;
  int all = 0;
  for (int i = 0; i < 20000; ++i) {
    decided += ExpectSameTextsAtRoot(3 + rng() % (kLastRoot - 2), rng);
    all += 3;
  }
  // The last squares below 2^53, whose status texts take the exponent form.
  for (std::uint64_t k = kLastRoot; k > kLastRoot - 300; --k) {
    decided += ExpectSameTextsAtRoot(k, rng);
    all += 3;
  }
  EXPECT_GE(decided, all - all / 100) << decided << " of " << all;
}

// Openings that are no squares, of any length and at any place, and
// openings the figures leave alone (fractions, huge lengths, small values).
TEST(IntervalFigures, OpeningsThatAreNoSquares) {
  std::mt19937_64 rng(1225);
  constexpr std::uint64_t kBelowLimit = (std::uint64_t{1} << 53) - 1;
  int decided = 0;
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t n = 3 + rng() % (kBelowLimit - 2);
    std::uint64_t length = 0;
    switch (rng() % 4) {
      case 0:
        length = 1 + rng() % 1000;
        break;
      case 1:
        length = 1 + rng() % 100000000;
        break;
      default:
        length = 1 + rng() % (n - 2);  // up to an opening at 2
    }
    if (length > n - 2) length = n - 2;
    double opened = static_cast<double>(n - length);
    if (rng() % 16 == 0) opened -= 0.5;  // not a whole number
    const std::uint64_t count = SomeCount(rng, length < 1000000 ? length : 1000000);
    SCOPED_TRACE(::testing::Message() << "opened " << opened << " n " << n);
    decided +=
        ExpectSameTexts(Number::Double(opened), CountOfKind(static_cast<int>(rng() % 3), count),
                        static_cast<double>(n), Decimal::FromInt(static_cast<std::int64_t>(n)))
            ? 1
            : 0;
  }
  EXPECT_GT(decided, 10000);
}

// The first interval of a pass (the decimal 0 before it), a pass started
// inside an interval (its first square closes from the decimal 0 and the
// literal step abandons it), a state never started, an empty interval, and
// openings at 0, 1, 2 and 3.
TEST(IntervalFigures, FirstIntervalsAndOtherOpenings) {
  struct Case {
    const char* name;
    Number last;
    Number count;
    std::uint64_t n;
  };
  const Number zero = Number::Dec(Decimal());
  const Case cases[] = {
      {"from 1", zero, Number::Int16(0), 1},
      {"from 2 to the square 4", zero, Number::Int16(2), 4},
      {"from 1 to the square 4", Number::Double(1), Number::Int16(2), 4},
      {"from 0 to the square 1", Number::Double(0), Number::Int16(0), 1},
      {"a start inside an interval", zero, Number::Int16(3), 1000000},
      {"a state never started", Number(), Number::Int16(3), 1000000},
      {"an empty interval", Number::Double(1000000), Number::Int16(0), 1000000},
      {"opened at 2", Number::Double(2), Number::Int16(1), 9},
      {"opened at 3", Number::Double(3), Number::Int16(2), 9},
      {"opened at 1 before 9", Number::Double(1), Number::Int16(3), 9},
      {"a count in a decimal", Number::Double(4), Number::Dec(Decimal::FromInt(2)), 9},
      {"a negative count", Number::Double(4), Number::Int16(-1), 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectSameTexts(c.last, c.count, static_cast<double>(c.n),
                    Decimal::FromInt(static_cast<std::int64_t>(c.n)));
  }
  // Where the figures stand back, the literal texts are the answer.
  EXPECT_FALSE(IntervalFigures(zero, Number::Int16(2), 4, Decimal::FromInt(4)));
  EXPECT_FALSE(IntervalFigures(Number::Double(1), Number::Int16(2), 4, Decimal::FromInt(4)));
  EXPECT_TRUE(IntervalFigures(Number::Double(2), Number::Int16(1), 9, Decimal::FromInt(9)));
}

// ------------------------------------------------------------ the guard

using boost::multiprecision::cpp_int;
using boost::multiprecision::cpp_rational;

// A double converted to a decimal: its 15 significant digits, exactly.
cpp_rational FifteenDigits(double x) {
  char text[64];
  std::snprintf(text, sizeof text, "%.14e", x);
  cpp_int digits = 0;
  const char* p = text;
  for (; *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9') digits = digits * 10 + (*p - '0');
  }
  const int exponent = std::atoi(p + 1) - 14;
  const cpp_int scale =
      boost::multiprecision::pow(cpp_int(10), exponent < 0 ? -exponent : exponent);
  return exponent < 0 ? cpp_rational(digits, scale) : cpp_rational(digits * scale);
}

// Floor(n / Dec15(ln n) - Dec15(a / ln a)) without rounding.
// The exact difference upper* - Dec15(lower) whose floor is the Log Count.
cpp_rational ExactDifference(double a, double n) {
  return cpp_rational(cpp_int(static_cast<std::int64_t>(n))) / FifteenDigits(std::log(n)) -
         FifteenDigits(a / std::log(a));
}

cpp_int ExactLogCount(double a, double n) {
  const cpp_rational d = ExactDifference(a, n);
  cpp_int f = numerator(d) / denominator(d);
  if (d < 0 && cpp_rational(f) != d) f -= 1;
  return f;
}

// An interval where the exact difference lies just below an integer and the
// literal step's quotient, rounded to 15 places, lands on it: its Log Count
// is one more than the exact floor. Found by searching closing numbers near
// 10^15 for a quotient that rounds up onto a multiple of 10^-7 and then an
// opening whose lower term has those seven decimal places.
TEST(IntervalFigures, LogCountsNearAnIntegerTakeTheLiteralRounding) {
  const double opened = 206362633;
  const std::int64_t n = 999000212169307;
  const auto value = static_cast<double>(n);
  const Number last = Number::Double(opened);
  const ReportValues plain = IntervalValuesPlain(
      last, Number::Int16(0), Number::Dec(Decimal::FromInt(n)), Number::Double(value - opened));
  std::int64_t logCount = 0;
  ASSERT_TRUE(plain.LogCount.DecimalValue().TryToInt64(&logCount));
  // The fixture is what it claims: the rounding moved the floor.
  EXPECT_EQ(cpp_int(logCount), ExactLogCount(opened, value) + 1);
  EXPECT_FALSE(IntervalFigures(last, Number::Int16(0), value, Decimal::FromInt(n)));
  ExpectSameTexts(last, Number::Int16(0), value, Decimal::FromInt(n));
  // One further along, the exact floor and the literal one agree again.
  EXPECT_TRUE(
      IntervalFigures(Number::Double(opened + 1), Number::Int16(0), value, Decimal::FromInt(n)));
  ExpectSameTexts(Number::Double(opened + 1), Number::Int16(0), value, Decimal::FromInt(n));
}

// Intervals whose exact difference lies between 2^-50 and 2^-33 below an
// integer (the literal step's roundings reach up to 1e-13 there, by the
// bound above): the figures leave each to the literal arithmetic. Found as
// the fixture above, with closing numbers from 999000000000001.
TEST(IntervalFigures, DifferencesWithin2ToTheMinus33OfAnIntegerAreNotDecided) {
  struct Case {
    double opened;
    std::int64_t n;
  };
  const Case cases[] = {
      {213678602, 999000003316480},
      {214387002, 999000007805460},
      {230391660, 999000008007873},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    const auto value = static_cast<double>(c.n);
    const cpp_rational d = ExactDifference(c.opened, value);
    const cpp_rational below = cpp_rational(ExactLogCount(c.opened, value) + 1) - d;
    // The fixture is what it claims: within the guard, beyond 2^-50.
    ASSERT_LT(below, cpp_rational(1, cpp_int(1) << 33));
    ASSERT_GT(below, cpp_rational(1, cpp_int(1) << 50));
    const Number last = Number::Double(c.opened);
    EXPECT_FALSE(IntervalFigures(last, Number::Int16(0), value, Decimal::FromInt(c.n)));
    ExpectSameTexts(last, Number::Int16(0), value, Decimal::FromInt(c.n));
  }
}

}  // namespace
}  // namespace velk
