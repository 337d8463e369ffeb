// The fast path of PD (integer squares, sieve verdicts, runs of numbers
// between yields) against the literal step on many ranges, yield intervals
// and pause points: every line, status text, selection, file byte and state
// field must agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "number/NumberText.h"
#include "primality/IsPrimeProbable.h"
#include "scan/tests/ScanTestSupport.h"
#include "testing/PrimeOracles.h"
#include "testing/TextRouteCount.h"

namespace velk {
namespace {

using testing::ReadFile;
using testing::ScanRun;
using testing::TempFolder;

struct RunSetup {
  std::string from{};
  std::string to{};
  bool save = true;
  int yieldEvery = 1;
  std::vector<double> stops{};
  // A run resumed from the middle of a range: ResumeAt, LastSquare and
  // PrimeCount as a pause would have left them (0: a fresh start).
  double resumeAt = 0;
  double lastSquare = 0;
  int primeCount = 0;
};

struct Outcome {
  std::vector<std::string> lines;
  std::string file;
  std::string statusTail;
  std::string current;
  std::vector<int> selected;
  std::string state;
  std::vector<int> ends;
  long processEvents = 0;
  long repaints = 0;
};

Outcome RunWith(const RunSetup& s, ScanPath path) {
  SeedProbableGenerator(20261222);
  TempFolder folder;
  ScanRun run(s.from, s.to, folder.Path(), s.save, s.yieldEvery);
  run.stopsAt = s.stops;
  if (s.resumeAt != 0) {
    run.state.ResumeAt = Number::Double(s.resumeAt);
    run.state.LastSquare = Number::Double(s.lastSquare);
    run.state.PrimeCount = Number::Int16(static_cast<std::int16_t>(s.primeCount));
    run.state.StopRequested = true;  // the pause that left it
  }
  run.ToEnd(path);
  Outcome o;
  o.lines = run.window.Lines();
  o.file = ReadFile(folder.File("PSQP-" + s.from + ".txt"));
  o.statusTail = run.state.StatusTail;
  o.current = run.window.CurrentText();
  o.selected = run.window.SelectedPositions();
  o.state = testing::DescribeState(run.state);
  for (const auto& r : run.results) o.ends.push_back(static_cast<int>(r.end));
  o.processEvents = run.window.ProcessEventsCount();
  o.repaints = run.window.RepaintCount();
  return o;
}

// compareEvents: from 10^12 the fast path skips the randomised test (and so
// its yields) for struck-out numbers, so only there the counts of yields and
// paints may differ.
void ExpectSame(const RunSetup& s, bool compareEvents = true) {
  const Outcome plain = RunWith(s, ScanPath::kPlain);
  const Outcome fast = RunWith(s, ScanPath::kFast);
  EXPECT_EQ(fast.lines, plain.lines);
  EXPECT_EQ(fast.file, plain.file);
  EXPECT_EQ(fast.statusTail, plain.statusTail);
  EXPECT_EQ(fast.current, plain.current);
  EXPECT_EQ(fast.selected, plain.selected);
  EXPECT_EQ(fast.state, plain.state);
  EXPECT_EQ(fast.ends, plain.ends);
  if (compareEvents) {
    EXPECT_EQ(fast.processEvents, plain.processEvents);
    EXPECT_EQ(fast.repaints, plain.repaints);
  }
}

struct RangeCase {
  const char* name;
  const char* from;
  const char* to;
};

const RangeCase kRanges[] = {
    {"OneTo30000", "1", "30000"},
    {"TenTo5000", "10", "5000"},
    {"TwoTo5000", "2", "5000"},
    {"FourTo5000", "4", "5000"},
    {"MinusFiftyTo500", "-50", "500"},
    {"ZeroTo2000", "0", "2000"},
    {"Around1e8", "99980000", "100040002"},
    {"Around1e8Short", "99999000", "100001000"},
};

void PrintTo(const RangeCase& c, std::ostream* os) {
  *os << c.name;
}

class FastPathRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(FastPathRange, SameAsThePlainPathForEveryYieldInterval) {
  for (int yieldEvery : {1, 7, 1000, 1 << 16}) {
    SCOPED_TRACE(yieldEvery);
    RunSetup s;
    s.from = GetParam().from;
    s.to = GetParam().to;
    s.yieldEvery = yieldEvery;
    ExpectSame(s);
  }
}

TEST_P(FastPathRange, SameAsThePlainPathWithSeededPauses) {
  std::mt19937_64 random(20261222);
  const double from = LeadingNumber(GetParam().from);
  const double to = LeadingNumber(GetParam().to);
  for (int round = 0; round < 3; ++round) {
    RunSetup s;
    s.from = GetParam().from;
    s.to = GetParam().to;
    s.save = round != 1;
    s.yieldEvery = round == 0 ? 1 : 5 + round * 11;
    std::uniform_real_distribution<double> at(from, to);
    for (int i = 0; i < 4; ++i) s.stops.push_back(std::floor(at(random)));
    std::sort(s.stops.begin(), s.stops.end());
    SCOPED_TRACE(round);
    ExpectSame(s);
  }
}

INSTANTIATE_TEST_SUITE_P(Ranges, FastPathRange, ::testing::ValuesIn(kRanges),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FastPath, SeededRandomRangesYieldsAndPauses) {
  std::mt19937_64 random(52);
  for (int round = 0; round < 60; ++round) {
    RunSetup s;
    const auto from = static_cast<std::int64_t>(random() % 5000) - 30;
    const auto to = from + static_cast<std::int64_t>(random() % 4000) - 5;
    s.from = std::to_string(from);
    s.to = std::to_string(to);
    s.save = random() % 4 != 0;
    s.yieldEvery = 1 + static_cast<int>(random() % 60);
    const int stops = static_cast<int>(random() % 5);
    for (int i = 0; i < stops && to > from; ++i) {
      s.stops.push_back(static_cast<double>(
          from + static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(to - from))));
    }
    std::sort(s.stops.begin(), s.stops.end());
    SCOPED_TRACE(s.from + ".." + s.to + " every " + std::to_string(s.yieldEvery));
    ExpectSame(s);
  }
}

// Fixed setups: pauses at squares, resumes from the middle of an interval
// near 10^11 and across 10^12, a fresh start near 10^11.
struct FixedSetup {
  const char* name;
  RunSetup setup;
  // From 10^12 the fast path skips the randomised test (and its yields) for
  // struck-out numbers: there the counts of yields and paints may differ.
  bool compareEvents = true;
};

void PrintTo(const FixedSetup& c, std::ostream* os) {
  *os << c.name;
}

std::vector<FixedSetup> FixedSetups() {
  const std::vector<double> squareStops = {1, 2, 3, 4, 5, 15, 16, 17, 24, 25, 26, 120, 121, 122};
  // Squares near 10^11 lie 632000 apart: resume just before one, from the
  // state that a pause inside the interval would have left.
  const std::uint64_t m11 = 316228;
  const double square11 = static_cast<double>(m11 * m11);
  const auto near1e11 = [&](std::int64_t before, int yieldEvery, bool save) {
    return RunSetup{.from = "100000000000",
                    .to = std::to_string(m11 * m11 + 1500),
                    .save = save,
                    .yieldEvery = yieldEvery,
                    .stops = {square11 - 1, square11 + 1, square11 + 700},
                    .resumeAt = square11 - static_cast<double>(before) - 1,
                    .lastSquare = static_cast<double>((m11 - 1) * (m11 - 1)),
                    .primeCount = 1234};
  };
  // Below 10^12 the trial division, from it the randomised test (with the
  // sieve's strike-outs on the fast path).
  const std::uint64_t m12 = 1000000;
  const auto across1e12 = [&](std::int64_t before, bool save, std::vector<double> stops) {
    return RunSetup{.from = "999999000000",
                    .to = "1000000000800",
                    .save = save,
                    .stops = std::move(stops),
                    .resumeAt = 1e12 - static_cast<double>(before) - 1,
                    .lastSquare = static_cast<double>((m12 - 1) * (m12 - 1)),
                    .primeCount = 30000};
  };
  return {
      {.name = "PausesOnAndAroundSquares",
       .setup = {.from = "1", .to = "200", .stops = squareStops}},
      {.name = "PausesOnAndAroundSquaresYieldingEvery3",
       .setup = {.from = "1", .to = "200", .yieldEvery = 3, .stops = squareStops}},
      {.name = "Resumed1500Before1e11Square", .setup = near1e11(1500, 1, true)},
      {.name = "Resumed700Before1e11SquareUnsaved", .setup = near1e11(700, 64, false)},
      {.name = "Resumed1Before1e11Square", .setup = near1e11(1, 1, true)},
      {.name = "ResumedOn1e11Square", .setup = near1e11(0, 9, true)},
      {.name = "FreshStartNear1e11",
       .setup = {.from = "99999999000", .to = "100000002000", .yieldEvery = 13}},
      {.name = "Resumed800Before1e12", .setup = across1e12(800, true, {}), .compareEvents = false},
      {.name = "Resumed300Before1e12WithPauses",
       .setup = across1e12(300, false, {1e12 - 1, 1e12, 1e12 + 1, 1e12 + 400}),
       .compareEvents = false},
      // From 10^12 the runs between two yields are decided in one call
      // (these short ranges: survivor by survivor, by the randomised
      // test): pauses on and around a square, runs cut by the yields.
      // (With yields spaced out the literal step's yields inside the
      // randomised test put its pauses elsewhere, so those rows run through.)
      {.name = "From1e12PausesAroundASquare",
       .setup = {.from = "1000001999990",
                 .to = "1000002000500",
                 .stops = {1000002000000, 1000002000001, 1000002000002, 1000002000300}},
       .compareEvents = false},
      {.name = "From1e12YieldingEvery7",
       .setup = {.from = "1000001990001", .to = "1000002006000", .yieldEvery = 7},
       .compareEvents = false},
      {.name = "Near1e15ResumedYieldingEvery1000",
       .setup = {.from = "999999961946176",
                 .to = "1000000025191730",
                 .yieldEvery = 1000,
                 .resumeAt = 1000000025191729.0 - 60000,
                 .lastSquare = 999999961946176.0,
                 .primeCount = 777},
       .compareEvents = false},
  };
}

class FastPathSetup : public ::testing::TestWithParam<FixedSetup> {};

TEST_P(FastPathSetup, SameAsThePlainPath) {
  ExpectSame(GetParam().setup, GetParam().compareEvents);
}

INSTANTIATE_TEST_SUITE_P(Setups, FastPathSetup, ::testing::ValuesIn(FixedSetups()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FastPath, IntervalsClosedBy1e12AndTheNextSquareMatchAnIndependentCount) {
  SeedProbableGenerator(7);
  TempFolder folder;
  ScanRun run("999998000000", "1000002000001", folder.Path(), false, 1 << 16);
  ASSERT_EQ(run.Pass(ScanPath::kFast).end, PassResult::End::kFinished);
  std::uint64_t below = 0;
  std::uint64_t above = 0;
  for (std::uint64_t n = 999998000002; n < 1000000000000; ++n)
    below += testing::IsPrimeByFixedBases(n) ? 1 : 0;
  for (std::uint64_t n = 1000000000001; n < 1000002000001; ++n)
    above += testing::IsPrimeByFixedBases(n) ? 1 : 0;
  // The pass starts on the square 999999^2, whose line needs the square
  // before it; so the lines are those closed by 10^12 and by (10^6+1)^2.
  ASSERT_EQ(run.window.Lines().size(), 2u);
  EXPECT_EQ(run.window.Lines()[0].substr(0, run.window.Lines()[0].find(" , ", 30)),
            "1000000000000 , 1999999 , " + std::to_string(below));
  EXPECT_EQ(run.window.Lines()[1].substr(0, run.window.Lines()[1].find(" , ", 30)),
            "1000002000001 , 2000001 , " + std::to_string(above));
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

// From 10^12 the fast path decides a run between two yields in one go, but
// each number still counts as one yield: the window gets its events every
// N numbers, as below 10^12 (the first yield reaches it at once).
TEST(FastPath, From1e12EveryNumberCountsAsOneYield) {
  for (int yieldEvery : {7, 1000}) {
    SCOPED_TRACE(yieldEvery);
    TempFolder folder;
    ScanRun run("1000001990001", "1000002010000", folder.Path(), false, yieldEvery);
    ASSERT_EQ(run.Pass(ScanPath::kFast).end, PassResult::End::kFinished);
    const long numbers = 20000;
    EXPECT_EQ(run.window.ProcessEventsCount(), 1 + (numbers - 1) / yieldEvery);
  }
}

// The text path (velk-scan --plain: trial division by every integer below
// 10^12, from there every number's powers on hexadecimal text) against the
// fast path on seeded short ranges below 10^12, across it and near 2^53:
// the same lines, file bytes and state. The text route's calls are counted:
// every number from 10^12 takes at least one power through it, each power
// three conversions to text and one back, and the fast path takes none.
TEST(TextPath, SameBytesAsTheFastPathOnSeededRanges) {
  std::mt19937_64 random(20261225);
  auto between = [&random](std::uint64_t lo, std::uint64_t hi) {
    return std::uniform_int_distribution<std::uint64_t>(lo, hi)(random);
  };
  std::vector<RunSetup> setups;
  for (int i = 0; i < 3; ++i) {  // below 10^12, fresh starts
    const std::uint64_t from = between(2, 100000000);
    setups.push_back({std::to_string(from), std::to_string(from + between(1000, 30000))});
  }
  {  // across 10^12: a few numbers below it (each prime there takes 10^6 divisions)
    const std::uint64_t from = 1000000000000 - between(1, 12);
    setups.push_back({std::to_string(from), std::to_string(1000000000000 + between(300, 900))});
  }
  // From 10^12 and near 2^53: runs resumed shortly before a square, so that
  // a line closes (squares lie about 2 * 10^6 and 1.9 * 10^8 apart there).
  for (const std::uint64_t root : {between(1000001, 1100000), between(94000000, 94906265)}) {
    const std::uint64_t square = root * root;
    const std::uint64_t resumeAt = square - between(200, 500);
    RunSetup s{std::to_string(resumeAt - 7), std::to_string(square + between(1, 300))};
    s.resumeAt = static_cast<double>(resumeAt);
    s.lastSquare = static_cast<double>((root - 1) * (root - 1));
    s.primeCount = static_cast<int>(between(0, 30000));
    setups.push_back(s);
  }
  for (const RunSetup& s : setups) {
    SCOPED_TRACE(s.from + ".." + s.to);
    const testing::TextRouteCalls before = testing::TextRouteCallsSoFar();
    const Outcome text = RunWith(s, ScanPath::kText);
    const testing::TextRouteCalls after = testing::TextRouteCallsSoFar();
    const Outcome fast = RunWith(s, ScanPath::kFast);
    const testing::TextRouteCalls afterFast = testing::TextRouteCallsSoFar();
    EXPECT_EQ(text.lines, fast.lines);
    EXPECT_EQ(text.file, fast.file);
    EXPECT_EQ(text.statusTail, fast.statusTail);
    EXPECT_EQ(text.state, fast.state);
    EXPECT_EQ(text.selected, fast.selected);

    const double first = s.resumeAt != 0 ? s.resumeAt + 1 : std::stod(s.from);
    const double probable = std::stod(s.to) - std::max(first, 1e12) + 1;
    const std::uint64_t powers = after.powModHex - before.powModHex;
    if (probable > 0) {
      EXPECT_GE(powers, static_cast<std::uint64_t>(probable));
      // Exponents of about 40 bits (n - 1 and its odd part): that many
      // turns of PowModBytes each, on average well above 30.
      EXPECT_GE(after.turns - before.turns, 30 * static_cast<std::int64_t>(powers));
      EXPECT_GT(after.products - before.products, 0);
    } else {
      EXPECT_EQ(powers, 0u);
    }
    EXPECT_EQ(after.decToHex - before.decToHex, 3 * powers);
    EXPECT_EQ(after.hexToDec - before.hexToDec, powers);
    EXPECT_EQ(afterFast.powModHex, after.powModHex) << "the fast path took the text route";
  }
}

}  // namespace
}  // namespace velk
