// Columns 4-7 of the report line (Prime Ratio, Log Count, Log Ratio,
// Difference) recomputed from columns 1-3 by an independent oracle in exact
// rational arithmetic, on real passes near 10^8, 10^12, 4*10^14, 10^15 and
// just below 2^53, and on every square between 10^10 and 10^12 where the
// decimal Log Count differs from one computed in doubles.
#include <gtest/gtest.h>

#include <boost/multiprecision/cpp_int.hpp>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "primality/IsPrimeProbable.h"
#include "scan/tests/ScanTestSupport.h"
#include "testing/PrimeOracles.h"

namespace velk {
namespace {

using boost::multiprecision::cpp_int;
using boost::multiprecision::cpp_rational;
using testing::ScanRun;
using testing::TempFolder;

// ---------------------------------------------------------------- oracle

cpp_int PowerOfTen(int e) {
  return boost::multiprecision::pow(cpp_int(10), e);
}

cpp_int FloorOf(const cpp_rational& q) {
  const cpp_int& a = numerator(q);
  const cpp_int& b = denominator(q);  // always positive
  cpp_int f = a / b;                  // truncates toward zero
  if (a < 0 && f * b != a) f -= 1;
  return f;
}

// The exact value of a double.
cpp_rational ExactValue(double x) {
  int exponent = 0;
  const double fraction = std::frexp(x, &exponent);  // x = fraction * 2^exponent
  const auto mantissa = static_cast<long long>(std::ldexp(fraction, 53));
  cpp_rational v(mantissa);
  const int shift = exponent - 53;
  if (shift >= 0) return v * cpp_rational(cpp_int(1) << shift);
  return v / cpp_rational(cpp_int(1) << -shift);
}

// A double converted to a decimal: written with 15 significant digits and
// those digits read back.
cpp_rational FifteenDigits(double x) {
  char text[64];
  std::snprintf(text, sizeof text, "%.14e", x);
  const char* p = text;
  const bool negative = *p == '-';
  if (negative) ++p;
  cpp_int digits = 0;
  int count = 0;
  for (; *p != '\0' && *p != 'e'; ++p) {
    if (*p == '.') continue;
    digits = digits * 10 + (*p - '0');
    ++count;
  }
  const int exponent = std::atoi(p + 1) - (count - 1);
  cpp_rational v(digits);
  v = exponent >= 0 ? v * cpp_rational(PowerOfTen(exponent))
                    : v / cpp_rational(PowerOfTen(-exponent));
  return negative ? -v : v;
}

// A decimal result: the value rounded to the most digits that fit a 96-bit
// magnitude, with at most 28 decimal places (exact when it fits).
cpp_rational Fit(const cpp_rational& v) {
  const cpp_int largest = (cpp_int(1) << 96) - 1;
  const bool negative = v < 0;
  const cpp_rational magnitude = negative ? cpp_rational(-v) : v;
  for (int scale = 28; scale >= 0; --scale) {
    const cpp_int unit = PowerOfTen(scale);
    const cpp_int rounded = FloorOf(magnitude * unit + cpp_rational(1, 2));
    if (rounded <= largest) {
      const cpp_rational r(rounded, unit);
      return negative ? cpp_rational(-r) : r;
    }
  }
  ADD_FAILURE() << "decimal overflow in the oracle";
  return 0;
}

// Floor(n / ln n - LastSquare / ln LastSquare): n divided by the double
// ln n is a decimal division (ln n first converted to its decimal), the
// second quotient a division of doubles converted when it meets the decimal.
cpp_int LogCountDecimal(std::uint64_t n, std::uint64_t lastSquare) {
  const double nd = static_cast<double>(n);
  const double ld = static_cast<double>(lastSquare);
  const cpp_rational first = Fit(cpp_rational(cpp_int(n)) / FifteenDigits(std::log(nd)));
  const cpp_rational second = FifteenDigits(ld / std::log(ld));
  return FloorOf(Fit(first - second));
}

// The same formula in doubles throughout: what the decimal rule must not be
// mistaken for.
cpp_int LogCountDouble(std::uint64_t n, std::uint64_t lastSquare) {
  const double nd = static_cast<double>(n);
  const double ld = static_cast<double>(lastSquare);
  return cpp_int(static_cast<long long>(std::floor(nd / std::log(nd) - ld / std::log(ld))));
}

// The pattern "##.##": rounded to two places, halves away from zero; no
// zero before the point, the point always, trailing zeros dropped.
std::string TwoDecimals(const cpp_rational& v) {
  EXPECT_GE(v, 0);
  const cpp_int hundredths = FloorOf(v * 100 + cpp_rational(1, 2));
  const cpp_int whole = hundredths / 100;
  const int rest = static_cast<int>(hundredths % 100);
  std::string text = whole == 0 ? "" : whole.str();
  text += '.';
  if (rest != 0) {
    text += static_cast<char>('0' + rest / 10);
    if (rest % 10 != 0) text += static_cast<char>('0' + rest % 10);
  }
  return text;
}

// Columns 4-7 for the interval (lastSquare, n] of the given length with
// `primes` primes, n above 4 (Log Count by the formula).
std::string ExpectedColumns4To7(std::uint64_t n, std::uint64_t lastSquare, std::uint64_t length,
                                std::int64_t primes) {
  // An integer divided by a double is a double, and so is 100 times it.
  const double primeRatio = 100.0 * (static_cast<double>(primes) / static_cast<double>(length));
  const cpp_int logCount = LogCountDecimal(n, lastSquare);
  // The decimal Log Count divided by the (converted) double length is a
  // decimal division; 100 times it a decimal product.
  const cpp_rational logRatio =
      Fit(100 * Fit(cpp_rational(logCount) / cpp_rational(cpp_int(length))));
  return TwoDecimals(ExactValue(primeRatio)) + " , " + logCount.str() + " , " +
         TwoDecimals(logRatio) + " , " + cpp_int(primes - logCount).str();
}

// ------------------------------------------------------------ the checks

std::vector<std::string> Columns(const std::string& line) {
  std::vector<std::string> columns;
  std::size_t from = 0;
  for (std::size_t at; (at = line.find(" , ", from)) != std::string::npos; from = at + 3) {
    columns.push_back(line.substr(from, at - from));
  }
  columns.push_back(line.substr(from));
  return columns;
}

// Every line of a pass against the oracle, given its columns 1-3; the first
// line's interval starts at `lastSquare`.
void ExpectColumnsMatch(const std::vector<std::string>& lines, std::uint64_t lastSquare) {
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    const std::vector<std::string> c = Columns(line);
    ASSERT_EQ(c.size(), 7u);
    const std::uint64_t n = std::stoull(c[0]);
    const std::uint64_t length = std::stoull(c[1]);
    const std::int64_t primes = std::stoll(c[2]);
    ASSERT_EQ(n - lastSquare, length);
    EXPECT_EQ(c[3] + " , " + c[4] + " , " + c[5] + " , " + c[6],
              ExpectedColumns4To7(n, lastSquare, length, primes));
    lastSquare = n;
  }
}

Number PrimeCountOf(std::int64_t primes) {
  if (primes <= 32767) return Number::Int16(static_cast<std::int16_t>(primes));
  return Number::Int32(static_cast<std::int32_t>(primes));
}

struct Window {
  const char* name;
  std::uint64_t m;  // the window closes the interval ((m-1)^2, m^2]
  std::uint64_t before;
  std::uint64_t after;
};

struct PathWindow {
  ScanPath path;
  Window window;
};

void PrintTo(const PathWindow& p, std::ostream* os) {
  *os << (p.path == ScanPath::kFast ? "fast path, " : "plain path, ") << p.window.name;
}

// A pass resumed `before` numbers ahead of m^2 from the state a pause in
// the interval would have left, with several Prime Counts, through `after`
// numbers past m^2 (near 4*10^14 the numbers next to the square pass for
// squares too and close intervals of their own).
class ResumedWindow : public ::testing::TestWithParam<PathWindow> {};

TEST_P(ResumedWindow, ColumnsFourToSevenFollowTheOracle) {
  const auto& [path, w] = GetParam();
  const std::uint64_t square = w.m * w.m;
  const std::uint64_t lastSquare = (w.m - 1) * (w.m - 1);
  const std::uint64_t length = square - lastSquare;
  // Primes between the resume point and m^2: what the pass itself adds.
  std::int64_t added = 0;
  for (std::uint64_t v = square - w.before; v < square; ++v) {
    added += testing::IsPrimeByFixedBases(v) ? 1 : 0;
  }
  // Around the estimate, the fewest the pass allows, nearly all, and small
  // shares of the length.
  const auto estimate = static_cast<std::int64_t>(static_cast<double>(length) /
                                                  std::log(static_cast<double>(square)));
  const auto all = static_cast<std::int64_t>(length);
  const std::vector<std::int64_t> counts = {estimate, estimate + 12345,  added,
                                            all - 9,  all / 200 + added, all / 8};
  for (const std::int64_t primes : counts) {
    SCOPED_TRACE(primes);
    SeedProbableGenerator(20261222);
    TempFolder folder;
    ScanRun run(std::to_string(lastSquare), std::to_string(square + w.after), folder.Path(), false,
                1 << 16);
    run.state.ResumeAt = Number::Double(static_cast<double>(square - w.before - 1));
    run.state.LastSquare = Number::Double(static_cast<double>(lastSquare));
    run.state.PrimeCount = PrimeCountOf(primes - added);
    run.state.StopRequested = true;  // the pause that left it
    ASSERT_EQ(run.Pass(path).end, PassResult::End::kFinished);
    ASSERT_FALSE(run.window.Lines().empty());
    const std::vector<std::string> first = Columns(run.window.Lines()[0]);
    if (first[0] == std::to_string(square)) {
      EXPECT_EQ(first[2], std::to_string(primes));
    }
    ExpectColumnsMatch(run.window.Lines(), lastSquare);
  }
}

std::vector<PathWindow> ResumedWindows() {
  const Window windows[] = {
      {"Near1e12", 1000000, 3, 2},
      {"Near4e14", 20000000, 3, 3},
      {"Near1e15", 31622776, 5, 4},
      {"JustAbove1e15", 31622777, 2, 2},
      {"LastSquareBelow2To53", 94906265, 6, 100},
  };
  std::vector<PathWindow> all;
  for (const ScanPath path : {ScanPath::kFast, ScanPath::kPlain}) {
    for (const Window& w : windows) all.push_back({path, w});
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(Squares, ResumedWindow, ::testing::ValuesIn(ResumedWindows()),
                         [](const auto& info) {
                           return std::string(info.param.path == ScanPath::kFast ? "Fast"
                                                                                 : "Plain") +
                                  info.param.window.name;
                         });

// Whole intervals, counted by the pass itself.
struct FullPass {
  const char* name;
  std::uint64_t fromRoot;  // the pass runs from fromRoot^2 to toRoot^2
  std::uint64_t toRoot;
  ScanPath path;
};

void PrintTo(const FullPass& p, std::ostream* os) {
  *os << p.name;
}

class FullPasses : public ::testing::TestWithParam<FullPass> {};

TEST_P(FullPasses, ColumnsFourToSevenFollowTheOracle) {
  const FullPass& p = GetParam();
  SeedProbableGenerator(7);
  TempFolder folder;
  ScanRun run(std::to_string(p.fromRoot * p.fromRoot), std::to_string(p.toRoot * p.toRoot),
              folder.Path(), false, 1 << 16);
  ASSERT_EQ(run.Pass(p.path).end, PassResult::End::kFinished);
  // The first square of a fresh start closes nothing; one line per square after it.
  ASSERT_EQ(run.window.Lines().size(), p.toRoot - p.fromRoot);
  ExpectColumnsMatch(run.window.Lines(), p.fromRoot * p.fromRoot);
}

INSTANTIATE_TEST_SUITE_P(Intervals, FullPasses,
                         ::testing::Values(FullPass{"Near1e8Fast", 9997, 10003, ScanPath::kFast},
                                           FullPass{"Near1e8Plain", 9999, 10002, ScanPath::kPlain},
                                           FullPass{"Near1e12Fast", 999999, 1000001,
                                                    ScanPath::kFast}),
                         [](const auto& info) { return std::string(info.param.name); });

// The squares m^2 with 10^5 <= m <= 10^6 where Log Count in decimals and
// Log Count in doubles differ. Below 10^12 the two differences stay within
// 10^-3 of each other, so only where the double one lies within 0.01 of an
// integer can their floors differ; the exact rule decides there.
std::vector<std::uint64_t> RootsWhereTheRulesDiffer() {
  std::vector<std::uint64_t> roots;
  for (std::uint64_t m = 100000; m <= 1000000; ++m) {
    const double n = static_cast<double>(m * m);
    const double last = static_cast<double>((m - 1) * (m - 1));
    const double d = n / std::log(n) - last / std::log(last);
    const double fraction = d - std::floor(d);
    if (fraction > 0.01 && fraction < 0.99) continue;
    if (LogCountDecimal(m * m, (m - 1) * (m - 1)) != LogCountDouble(m * m, (m - 1) * (m - 1))) {
      roots.push_back(m);
    }
  }
  return roots;
}

TEST(LogCount, DecimalRuleTellsItselfFromDoubles) {
  // 12785277184 = 113072^2: the decimal difference 9299.99999975 floors to
  // 9299, the double one to 9300.
  EXPECT_EQ(LogCountDecimal(12785277184, 12785051041), 9299);
  EXPECT_EQ(LogCountDouble(12785277184, 12785051041), 9300);
  const std::vector<std::uint64_t> roots = RootsWhereTheRulesDiffer();
  EXPECT_EQ(roots.size(), 16u);
  ASSERT_FALSE(roots.empty());
  EXPECT_EQ(roots.front(), 113072u);
}

TEST(LogCount, EveryLineWhereTheRulesDifferFollowsTheDecimalRule) {
  const std::vector<std::uint64_t> roots = RootsWhereTheRulesDiffer();
  ASSERT_EQ(roots.size(), 16u);
  for (const std::uint64_t m : roots) {
    SCOPED_TRACE(m);
    const std::uint64_t lastSquare = (m - 1) * (m - 1);
    TempFolder folder;
    ScanRun run(std::to_string(lastSquare), std::to_string(m * m), folder.Path(), false, 1 << 16);
    ASSERT_EQ(run.Pass(ScanPath::kFast).end, PassResult::End::kFinished);
    ASSERT_EQ(run.window.Lines().size(), 1u);
    const std::string& line = run.window.Lines()[0];
    const std::vector<std::string> c = Columns(line);
    ASSERT_EQ(c.size(), 7u);
    EXPECT_EQ(c[0], std::to_string(m * m));
    EXPECT_EQ(c[1], std::to_string(2 * m - 1));
    EXPECT_EQ(line, c[0] + " , " + c[1] + " , " + c[2] + " , " +
                        ExpectedColumns4To7(m * m, lastSquare, 2 * m - 1, std::stoll(c[2])));
    if (m == 113072) {
      EXPECT_EQ(line, "12785277184 , 226143 , 9637 , 4.26 , 9299 , 4.11 , 338");
    }
  }
}

// The oracle's own figures, from the lines of a pass over 1..100 (where the
// formula applies, n above 4) and the decimal forms of the ratio pattern.
TEST(ColumnOracle, ReproducesTheFirstLinesAndThePattern) {
  EXPECT_EQ(ExpectedColumns4To7(9, 4, 5, 2), "40. , 1 , 20. , 1");
  EXPECT_EQ(ExpectedColumns4To7(36, 25, 11, 2), "18.18 , 2 , 18.18 , 0");
  EXPECT_EQ(ExpectedColumns4To7(100, 81, 19, 3), "15.79 , 3 , 15.79 , 0");
  struct Case {
    cpp_rational value;
    const char* text;
  };
  const Case cases[] = {{cpp_rational(200, 3), "66.67"},
                        {cpp_rational(25, 8), "3.13"},
                        {40, "40."},
                        {cpp_rational(1, 2), ".5"},
                        {0, "."},
                        {cpp_rational(99999, 1000), "100."},
                        {cpp_rational(25, 2), "12.5"}};
  for (const Case& c : cases) EXPECT_EQ(TwoDecimals(c.value), c.text) << c.text;
}

}  // namespace
}  // namespace velk
