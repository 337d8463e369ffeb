// PD with worker threads deciding primality ahead against PD on one thread:
// every line, status text, selection, file byte and state field agrees for
// every thread count, also with pauses, and the prime counts of the lines
// are primesieve's. From 10^12 the exact sieve decides where it pays and
// the randomised test elsewhere, with seeded bases on every thread (so that
// a case can aim at a composite that passes its five trials, which the
// confirmation must overrule).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <primesieve.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "number/NumberText.h"
#include "primality/IsPrimeProbable.h"
#include "primality/ProbableBase.h"
#include "primality/StrongTrial64.h"
#include "scan/tests/ScanTestSupport.h"
#include "testing/ScanStateText.h"
#include "testing/WorkerProbe.h"

namespace velk {
namespace {

using testing::ReadFile;
using testing::ScanRun;
using testing::TempFolder;

constexpr std::uint64_t kSeed = 20261222;

struct PassCase {
  const char* name;
  const char* from;
  const char* to;
  // A run resumed in the middle of an interval (0: a fresh start): ResumeAt,
  // LastSquare and PrimeCount as a pause would have left them.
  double resumeAt = 0;
  double lastSquare = 0;
  int primeCount = 0;
  // Small blocks make many of them, and many block boundaries.
  std::uint64_t block = 1 << 14;
  std::uint64_t checkpoint = 1000;
};

const PassCase kCases[] = {
    {"OneToThreeMillion", "1", "3000000"},
    {"FromAnEvenNonSquare", "1000", "2000000", 0, 0, 0, 7777, 333},
    {"FromAnOddNonSquare", "999", "1500000", 0, 0, 0, 100000, 65536},
    {"FromASquare", "1002001", "1500000"},
    {"AcrossTenToTwelve", "999998000001", "1000002500000", 0, 0, 0, 40000, 5000},
    // Squares lie 6 * 10^7 apart here: a run resumed shortly before one
    // (31622777^2), its interval opened at 31622776^2.
    {"AboveTenToFifteen", "1000000000000000", "1000000025291729", 1000000025191729.0 - 120000,
     999999961946176.0, 1234, 9000, 2000},
};

void PrintTo(const PassCase& c, std::ostream* os) {
  *os << c.name;
}

struct Outcome {
  std::vector<std::string> lines;
  std::string file;
  std::string current;
  std::vector<int> selected;
  std::string state;
  std::vector<int> ends;
};

Outcome RunPass(const PassCase& c, unsigned threads, int yieldEvery,
                const std::vector<double>& stops = {},
                VerdictRoute route = VerdictRoute::kCheapest) {
  SeedProbableGenerator(kSeed);
  TempFolder folder;
  ScanRun run(c.from, c.to, folder.Path(), true, yieldEvery);
  run.stopsAt = stops;
  run.request.threads.deciders = threads;
  run.request.threads.seed = kSeed;
  run.request.threads.exactBlock = run.request.threads.probableBlock = c.block;
  run.request.threads.checkpoint = c.checkpoint;
  run.request.threads.route = route;
  if (c.resumeAt != 0) {
    run.state.ResumeAt = Number::Double(c.resumeAt);
    run.state.LastSquare = Number::Double(c.lastSquare);
    run.state.PrimeCount = Number::Int16(static_cast<std::int16_t>(c.primeCount));
    run.state.StopRequested = true;
  }
  run.ToEnd(ScanPath::kFast);
  Outcome o;
  o.lines = run.window.Lines();
  o.file = ReadFile(folder.File(std::string("PSQP-") + c.from + ".txt"));
  o.current = run.window.CurrentText();
  o.selected = run.window.SelectedPositions();
  o.state = testing::DescribeState(run.state);
  for (const auto& r : run.results) o.ends.push_back(static_cast<int>(r.end));
  return o;
}

// The Prime Count column against primesieve: the primes strictly between
// the line's square and the one before it (the interval's start).
void ExpectExactCounts(const PassCase& c, const std::vector<std::string>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::istringstream in(lines[i]);
    std::uint64_t square = 0, length = 0, primes = 0;
    char comma = 0;
    in >> square >> comma >> length >> comma >> primes;
    const std::uint64_t begin = square - length;
    std::uint64_t expected = primesieve::count_primes(begin + 1, square - 1);
    if (i == 0 && c.resumeAt != 0) {
      // Counted before the resume point by the pause that left it.
      expected = c.primeCount +
                 primesieve::count_primes(static_cast<std::uint64_t>(c.resumeAt) + 1, square - 1);
    }
    if (square < begin + 2) expected = 0;
    EXPECT_EQ(primes, expected) << lines[i];
  }
}

class ParallelPass : public ::testing::TestWithParam<PassCase> {};

// From 10^12 either route, forced over the whole pass, gives the lines of
// the one the cost rule picks: the exact sieve (one thread's own, or the
// workers' blocks of the shared one struck by their small primes) and the
// randomised test on the survivors. (A range the rule gives the randomised
// test holds no whole interval from 10^12: only a pass resumed near a
// square reaches a line with it, as AboveTenToFifteen does.)
TEST_P(ParallelPass, EitherRouteFrom1e12GivesTheSameLines) {
  const PassCase& c = GetParam();
  if (std::string(c.to).size() < 13) GTEST_SKIP() << "below 10^12";
  const Outcome chosen = RunPass(c, 1, 1 << 16);
  ASSERT_FALSE(chosen.lines.empty());
  for (const VerdictRoute route : {VerdictRoute::kSieve, VerdictRoute::kRandomised}) {
    for (unsigned threads : {1u, 3u}) {
      SCOPED_TRACE(std::string(route == VerdictRoute::kSieve ? "sieve" : "randomised") + ", " +
                   std::to_string(threads) + " threads");
      const Outcome forced = RunPass(c, threads, 1 << 16, {}, route);
      EXPECT_EQ(forced.lines, chosen.lines);
      EXPECT_EQ(forced.file, chosen.file);
      EXPECT_EQ(forced.state, chosen.state);
    }
  }
}

TEST_P(ParallelPass, SameAsOneThreadForEveryThreadCount) {
  const PassCase& c = GetParam();
  for (int yieldEvery : {1, 1 << 16}) {
    SCOPED_TRACE("yield every " + std::to_string(yieldEvery));
    const Outcome one = RunPass(c, 1, yieldEvery);
    ASSERT_FALSE(one.lines.empty());
    ExpectExactCounts(c, one.lines);
    for (unsigned threads : {2u, 3u, 8u, 15u}) {
      SCOPED_TRACE(std::to_string(threads) + " threads");
      const Outcome many = RunPass(c, threads, yieldEvery);
      EXPECT_EQ(many.lines, one.lines);
      EXPECT_EQ(many.file, one.file);
      EXPECT_EQ(many.current, one.current);
      EXPECT_EQ(many.selected, one.selected);
      EXPECT_EQ(many.state, one.state);
      EXPECT_EQ(many.ends, one.ends);
    }
  }
}

// Pauses at seeded counters: the resumed passes together give the lines and
// the file of one uninterrupted pass on one thread. Where a pause lands
// differs (a stop takes effect after the segment under way, or while one is
// awaited), so ResumeAt and StartValue are not compared.
TEST_P(ParallelPass, SeededPausesGiveTheOneThreadLines) {
  const PassCase& c = GetParam();
  const Outcome one = RunPass(c, 1, 1);
  std::mt19937_64 random(kSeed);
  const double from = c.resumeAt != 0 ? c.resumeAt : LeadingNumber(c.from);
  std::uniform_real_distribution<double> at(from, LeadingNumber(c.to));
  for (unsigned threads : {3u, 15u}) {
    std::vector<double> stops;
    for (int i = 0; i < 12; ++i) stops.push_back(std::floor(at(random)));
    std::sort(stops.begin(), stops.end());
    SCOPED_TRACE(std::to_string(threads) + " threads, first stop at " + std::to_string(stops[0]));
    const Outcome paused = RunPass(c, threads, 1, stops);
    EXPECT_GT(paused.ends.size(), 1u);
    EXPECT_EQ(paused.lines, one.lines);
    EXPECT_EQ(paused.file, one.file);
    EXPECT_EQ(paused.selected, one.selected);
  }
}

INSTANTIATE_TEST_SUITE_P(Ranges, ParallelPass, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PassCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace velk

namespace velk {
namespace {

// A write that fails part way (the file-size limit, in a child process)
// ends a threaded pass as a pause would, with its workers joined; raising
// the limit and resuming ends with the one-thread file.
TEST(ParallelPassFault, FailedWriteThenResumeGivesTheOneThreadFile) {
  const PassCase c{"FromOne", "1", "3000000"};
  const std::string whole = RunPass(c, 1, 1 << 16).file;
  ASSERT_GT(whole.size(), 60001u);
  for (rlim_t limit : {rlim_t{0}, rlim_t{100}, rlim_t{20000}, rlim_t{60001}}) {
    SCOPED_TRACE("file size limit " + std::to_string(limit));
    TempFolder folder;
    const std::string problems = testing::InChild([&] {
      std::string found;
      const testing::FileSizeLimit small(limit);
      if (!small.ok()) return std::string("setrlimit failed");
      ScanRun run(c.from, c.to, folder.Path(), true, 1 << 16);
      run.request.threads.deciders = 8;
      run.request.threads.exactBlock = 1 << 15;
      PassResult r = run.Pass(ScanPath::kFast);
      if (r.end != PassResult::End::kWriteFailed) found += "no write failure; ";
      const std::string cut = ReadFile(folder.File("PSQP-1.txt"));
      if (whole.compare(0, cut.size(), cut) != 0 || (!cut.empty() && cut.back() != '\n')) {
        found += "the file is not whole lines of the one-thread file; ";
      }
      small.Lift();
      r = run.ToEnd(ScanPath::kFast);
      if (r.end != PassResult::End::kFinished) found += "the resume did not finish; ";
      if (ReadFile(folder.File("PSQP-1.txt")) != whole) found += "the file differs; ";
      return found;
    });
    EXPECT_EQ(problems, "");
  }
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

// Seeded random ranges below 10^12, across it and above 10^15, with random
// block sizes: every thread count gives the one-thread lines, file and
// state (above 10^15 a short range holds no square; its PrimeCount in the
// state still has to agree).
TEST(ParallelPassRandom, SeededRangesGiveTheOneThreadBytes) {
  std::mt19937_64 random(kSeed);
  struct Zone {
    std::uint64_t low, high, maxSpan;
  };
  const Zone zones[] = {{2, 100000000000, 3000000},
                        {999999000000, 1000000000000, 3000000},
                        {1000000000000000, 9000000000000000, 150000}};
  for (const Zone& zone : zones) {
    for (int i = 0; i < 3; ++i) {
      const std::uint64_t from =
          std::uniform_int_distribution<std::uint64_t>(zone.low, zone.high)(random);
      const std::uint64_t span =
          std::uniform_int_distribution<std::uint64_t>(1, zone.maxSpan)(random);
      const std::string fromText = std::to_string(from);
      const std::string toText = std::to_string(from + span);
      PassCase c{"Random", fromText.c_str(), toText.c_str()};
      c.block = std::uniform_int_distribution<std::uint64_t>(1, 100000)(random);
      c.checkpoint = std::uniform_int_distribution<std::uint64_t>(1, 70000)(random);
      SCOPED_TRACE(fromText + ".." + toText + ", blocks of " + std::to_string(c.block) +
                   ", counts every " + std::to_string(c.checkpoint));
      const Outcome one = RunPass(c, 1, 1 << 16);
      ExpectExactCounts(c, one.lines);
      for (unsigned threads : {2u, 3u, 8u, 15u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        const Outcome many = RunPass(c, threads, 1 << 16);
        EXPECT_EQ(many.lines, one.lines);
        EXPECT_EQ(many.file, one.file);
        EXPECT_EQ(many.state, one.state);
        EXPECT_EQ(many.selected, one.selected);
      }
    }
  }
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

// The interval closing at 1000068001156 holds 1000067795191 = 707131 *
// 1414261, which passes five random trials in about one call in 1024. The
// line must be the exact one under every seed and thread count. The
// workers seed each number's draws from the pass's seed and the number
// (ParallelVerdicts), so seeds are picked whose draws for that composite
// all pass; one thread draws on its generator, and some of its seeds are
// taken at random.
TEST(ParallelPassExact, OneInFourPseudoprimeNeverCounts) {
  const std::uint64_t n = 1000067795191ull;
  const auto splitMix = [](std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
  };
  const StrongTrial64 trial(n);
  std::vector<std::uint64_t> passingSeeds;
  for (std::uint64_t seed = 1; passingSeeds.size() < 3; ++seed) {
    ASSERT_LT(seed, 1000000u);
    SeedProbableGenerator(splitMix(seed ^ splitMix(n)));
    bool all = true;
    for (int j = 0; j < 5 && all; ++j) {
      all = trial.Passes(ProbableBase(n, trial.D(), DrawProbableBits()));
    }
    if (all) passingSeeds.push_back(seed);
  }
  const std::string expected = "1000068001156 , 2000067 , 72242 , 3.61 , 69764 , 3.49 , 2478";
  std::mt19937_64 random(kSeed);
  for (unsigned threads : {1u, 4u}) {
    std::vector<std::uint64_t> seeds = passingSeeds;
    for (int i = 0; i < 5; ++i) seeds.push_back(random());
    for (const std::uint64_t seed : seeds) {
      SCOPED_TRACE(std::to_string(threads) + " threads, seed " + std::to_string(seed));
      SeedProbableGenerator(seed);
      TempFolder folder;
      ScanRun run("1000066001089", "1000068001156", folder.Path(), false, 1 << 16);
      run.request.threads.deciders = threads;
      run.request.threads.seed = seed;
      run.ToEnd(ScanPath::kFast);
      ASSERT_EQ(run.window.Lines().size(), 1u);
      EXPECT_EQ(run.window.Lines()[0], expected);
    }
  }
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

// A pause that comes while the pass waits for its next block takes effect
// after the last number stepped: resumed at a square with the workers
// holding their blocks, paused again during the wait, then resumed to the
// end, the pass still gives every line (the square's among them).
TEST(ParallelPassWait, APauseDuringTheWaitLosesNoNumber) {
  TempFolder folder;
  testing::WorkerProbe probe;
  ScanRun run("1", "100", folder.Path(), true);
  run.request.threads.deciders = 2;
  run.request.threads.watch = &probe;
  run.stopsAt = {63};
  ASSERT_EQ(run.Pass(ScanPath::kFast).end, PassResult::End::kStopped);
  ASSERT_EQ(AsDouble(run.state.ResumeAt), 63);

  probe.holdBlocks = true;  // the resume's first block (64's) is never decided
  run.extraEvents = [&] { run.control.RequestStop(); };
  ASSERT_EQ(run.Pass(ScanPath::kFast).end, PassResult::End::kStopped);
  EXPECT_EQ(AsDouble(run.state.ResumeAt), 63);

  probe.holdBlocks = false;
  run.extraEvents = {};
  ASSERT_EQ(run.Pass(ScanPath::kFast).end, PassResult::End::kFinished);
  EXPECT_EQ(run.window.Lines(), testing::kLines1To100);
  EXPECT_EQ(ReadFile(folder.File("PSQP-1.txt")), testing::FileText(testing::kLines1To100));
}

}  // namespace
}  // namespace velk
