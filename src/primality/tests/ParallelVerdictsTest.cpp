// ParallelVerdicts against the single-threaded sieves: the segments tile
// the range in order, squares and the numbers after them stand alone, and
// the counts are the exact sieve's for every worker count.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "primality/IsPrimeProbable.h"
#include "primality/ParallelVerdicts.h"
#include "primality/PrimeSieve.h"
#include "primality/ProbableBase.h"
#include "primality/SievedVerdicts.h"
#include "primality/StrongTrial64.h"
#include "primality/SurvivorPolicy.h"
#include "testing/PrimeOracles.h"
#include "testing/WorkerProbe.h"

namespace velk {
namespace {

std::vector<VerdictSegment> AllSegments(ParallelVerdicts& verdicts) {
  std::vector<VerdictSegment> segments;
  VerdictSegment s;
  while (verdicts.Next(&s, [] { return true; })) segments.push_back(s);
  return segments;
}

bool IsSquare(std::uint64_t n) {
  const std::uint64_t r = IntegerSqrt(n);
  return r * r == n;
}

struct RangeCase {
  const char* name;
  std::uint64_t first;
  std::uint64_t last;
  std::uint64_t block;  // both zones
  std::uint64_t checkpoint;
};

// Test names and messages show the case's name, not its bytes.
void PrintTo(const RangeCase& c, std::ostream* os) {
  *os << c.name;
}

const RangeCase kRanges[] = {
    {"FromTwo", 2, 30000, 777, 100},
    {"SmallBlocks", 3, 5000, 1, 7},
    {"OneBlock", 100, 20000, 1u << 22, 1u << 16},
    {"AcrossTenToTwelve", 999999990000, 1000000010000, 4096, 1000},
    {"AboveTenToFifteen", 1000000000000000 - 3000, 1000000000000000 + 3000, 999, 250},
    // Long enough for the workers' shared sieve of the larger primes (past
    // a root of 2^22: in 1, 2, 4, 8 and 16 lanes by the worker count), whose
    // base primes from 2^20 on are streamed.
    {"SharedSieveFrom2e13", 20000000000000, 20000000000000 + 150000, 3001, 1000},
};

class ParallelVerdictsTest : public ::testing::TestWithParam<std::tuple<RangeCase, unsigned>> {};

TEST_P(ParallelVerdictsTest, TilesTheRangeWithTheExactCounts) {
  const auto& [range, workers] = GetParam();
  ScanThreads options;
  options.deciders = workers;
  options.seed = 12345;
  options.exactBlock = options.probableBlock = range.block;
  options.checkpoint = range.checkpoint;
  ParallelVerdicts verdicts(range.first, range.last, options);
  const std::vector<VerdictSegment> segments = AllSegments(verdicts);

  PrimeSieve exact(range.first, range.last);
  std::uint64_t next = range.first;
  for (const VerdictSegment& s : segments) {
    SCOPED_TRACE("segment " + std::to_string(s.first) + ".." + std::to_string(s.last));
    ASSERT_EQ(s.first, next);
    ASSERT_LE(s.first, s.last);
    EXPECT_EQ(s.primes, exact.CountPrimes(s.first, s.last));
    // No square or number after a square inside a longer segment; no
    // segment across a checkpoint.
    if (s.last > s.first) {
      for (std::uint64_t n = s.first; n <= s.last; ++n) {
        ASSERT_FALSE(IsSquare(n) || IsSquare(n - 1)) << n;
      }
      EXPECT_EQ(s.first / range.checkpoint, s.last / range.checkpoint);
    }
    next = s.last + 1;
  }
  EXPECT_EQ(next, range.last + 1);
}

std::string RangeName(const ::testing::TestParamInfo<std::tuple<RangeCase, unsigned>>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + std::to_string(std::get<1>(info.param)) +
         "Workers";
}

INSTANTIATE_TEST_SUITE_P(Ranges, ParallelVerdictsTest,
                         ::testing::Combine(::testing::ValuesIn(kRanges),
                                            ::testing::Values(1u, 2u, 3u, 8u, 15u)),
                         RangeName);

// With a seed the randomised verdicts are a function of the number alone:
// every worker count hands out the same segments.
TEST(ParallelVerdictsSeedTest, SameSegmentsForEveryWorkerCount) {
  auto run = [](unsigned workers) {
    ScanThreads options;
    options.deciders = workers;
    options.seed = 99;
    options.probableBlock = 1500;
    options.checkpoint = 400;
    ParallelVerdicts verdicts(1000000000000000, 1000000000000000 + 20000, options);
    std::vector<std::uint64_t> flat;
    for (const VerdictSegment& s : AllSegments(verdicts)) {
      flat.insert(flat.end(), {s.first, s.last, s.primes});
    }
    return flat;
  };
  const auto one = run(1);
  for (unsigned workers : {2u, 3u, 8u, 15u}) EXPECT_EQ(run(workers), one) << workers;
}

// Giving up while waiting consumes nothing; destroying the pool with blocks
// in flight (and most of the range undecided) joins every worker.
TEST(ParallelVerdictsStopTest, GiveUpAndDestroyMidway) {
  ScanThreads options;
  options.deciders = 8;
  options.probableBlock = 2000;
  const std::uint64_t first = 1000000000000;
  std::uint64_t waits = 0;
  {
    ParallelVerdicts verdicts(first, first + 100000000, options);
    EXPECT_LE(verdicts.Slots(), 128u);
    VerdictSegment s;
    ASSERT_TRUE(verdicts.Next(&s, [] { return true; }));
    EXPECT_EQ(s.first, first);
    const std::uint64_t after = s.last + 1;
    // Ask to give up at the first wait: either a segment is ready or
    // nothing is consumed.
    if (verdicts.Next(&s, [&] {
          ++waits;
          return false;
        })) {
      EXPECT_EQ(s.first, after);
    } else {
      ASSERT_TRUE(verdicts.Next(&s, [] { return true; }));
      EXPECT_EQ(s.first, after);
    }
  }
  SUCCEED() << waits << " waits";
}

// A stop makes every worker give up its block after the piece in its
// hands, not decide the rest of it (a pass that stops waits for the join):
// counted in pieces of blocks, not timed.
TEST(ParallelVerdictsStopTest, WorkersGiveUpTheirBlocksAtAStop) {
  testing::WorkerProbe probe;
  ScanThreads options;
  options.deciders = 3;
  options.probableBlock = std::uint64_t{1} << 22;  // 4096 pieces each, past the first blocks
  options.checkpoint = 1024;
  options.watch = &probe;
  const std::uint64_t first = 1000000000000;
  {
    ParallelVerdicts verdicts(first, first + (std::uint64_t{1} << 30), options);
    VerdictSegment s;
    ASSERT_TRUE(verdicts.Next(&s, [] { return true; }));
  }
  EXPECT_LE(probe.pieces - probe.piecesAtStop, 2u * options.deciders)
      << "pieces decided after the stop";
}

// The worker of the last block runs out of memory there only once every
// other worker has ended, having nothing left to claim: nobody is left to
// take the block it hands back, so the driver is told to decide alone (it
// waited for that block for ever before).
class LastBlockRunsOut final : public WorkerWatch {
 public:
  LastBlockRunsOut(std::uint64_t last, unsigned workers) : last_(last), workers_(workers) {}
  void PieceDecided() noexcept override {}
  void Stopping() noexcept override {}
  bool HoldsBlock() noexcept override { return false; }
  bool RunsOutOfMemory(std::uint64_t lo, std::uint64_t hi) noexcept override {
    if (hi != last_) return false;
    std::unique_lock<std::mutex> lock(mutex_);
    lastLow_ = lo;
    othersEnded_.wait(lock, [this] { return ended_ + 1 == workers_; });
    return true;
  }
  void WorkerEnded() noexcept override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++ended_;
    othersEnded_.notify_all();
  }
  std::uint64_t LastLow() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastLow_;
  }

 private:
  const std::uint64_t last_;
  const unsigned workers_;
  std::mutex mutex_;
  std::condition_variable othersEnded_;
  unsigned ended_ = 0;
  std::uint64_t lastLow_ = 0;
};

TEST(ParallelVerdictsStopTest, ABlockHandedBackAfterTheOthersEndedGoesToTheDriver) {
  constexpr std::uint64_t kFirst = 2;
  constexpr std::uint64_t kLast = 405000;
  ScanThreads options;
  options.deciders = 3;
  options.exactBlock = 10000;
  LastBlockRunsOut watch(kLast, options.deciders);
  options.watch = &watch;
  ParallelVerdicts verdicts(kFirst, kLast, options);
  ASSERT_EQ(verdicts.Workers(), options.deciders);
  // Only a guard against the wait for ever that this test is about (every
  // 4 ms a call): the driver is told at once.
  int waits = 0;
  const auto keepWaiting = [&waits] { return ++waits < 2500; };
  VerdictSegment s;
  std::uint64_t next = kFirst;
  while (verdicts.Next(&s, keepWaiting)) {
    ASSERT_EQ(s.first, next);
    next = s.last + 1;
  }
  EXPECT_TRUE(verdicts.Alone()) << "the driver gave up waiting after " << waits << " waits";
  EXPECT_EQ(next, watch.LastLow());
  EXPECT_LT(next, kLast);
}

TEST(ParallelVerdictsStopTest, WorkersAreCapped) {
  ScanThreads options;
  options.deciders = 1000;
  ParallelVerdicts verdicts(2, 1000, options);
  EXPECT_EQ(verdicts.Workers(), ParallelVerdicts::kMaxWorkers);
  EXPECT_EQ(AllSegments(verdicts).back().last, 1000u);
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

// One thread, a short range (no exact sieve beside the survivors): a
// composite whose five draws all pass is still composite.
TEST(SievedVerdictsExactTest, FiveTrialsPassedByACompositeAreOverruled) {
  const std::uint64_t n = 1000067795191ull;  // 707131 * 1414261
  const StrongTrial64 trial(n);
  std::uint64_t seed = 1;
  for (;; ++seed) {
    ASSERT_LT(seed, 100000u);
    SeedProbableGenerator(seed);
    bool all = true;
    for (int j = 0; j < 5 && all; ++j) {
      all = trial.Passes(ProbableBase(n, trial.D(), DrawProbableBits()));
    }
    if (all) break;
  }
  SievedVerdicts verdicts(n, n + 1000, {});
  SeedProbableGenerator(seed);
  EXPECT_EQ(verdicts.IsPrime(n), PrimeVerdicts::Verdict::kComposite) << "seed " << seed;
}

// The route from 10^12: the rule in one place (SievePays), and each route
// forced over the same windows giving the verdicts of trial division
// (the fixed-base oracle) for every number and run.
struct RouteCase {
  const char* name;
  std::uint64_t first;
  std::uint64_t last;
  bool sievePays;  // as the rule says
  bool checkAll;   // every number against the oracle (not only runs' counts)
};

void PrintTo(const RouteCase& c, std::ostream* os) {
  *os << c.name;
}

constexpr std::uint64_t kTwoTo53 = std::uint64_t{1} << 53;

const RouteCase kRouteCases[] = {
    // The root of 10^13 is 3162277: the sieve pays from 65880 numbers.
    {"ShortNear1e13", 10000000000000 - 20000, 10000000000000 + 20000, false, true},
    {"LongNear1e13", 10000000000000 - 60000, 10000000000000 + 60000, true, true},
    // Near 2^53 the root is 94906265: from 1977213 numbers.
    {"ShortBelow2To53", kTwoTo53 - 30000, kTwoTo53 - 1, false, false},
    {"JustShortBelow2To53", kTwoTo53 - 1977212, kTwoTo53 - 1, false, false},
    {"JustLongBelow2To53", kTwoTo53 - 1977213, kTwoTo53 - 1, true, false},
    {"AtTenToTwelve", 1000000000000, 1000000000000 + 40000, true, true},
};

class VerdictRouteTest : public ::testing::TestWithParam<RouteCase> {};

TEST_P(VerdictRouteTest, TheRuleChoosesAndEitherRouteGivesTheExactVerdicts) {
  const RouteCase& c = GetParam();
  EXPECT_EQ(SievePays(c.first, c.last), c.sievePays);
  EXPECT_EQ(SievedVerdicts(c.first, c.last).SieveDecides(), c.sievePays);
  EXPECT_TRUE(SievedVerdicts(c.first, c.last, 0, true, VerdictRoute::kSieve).SieveDecides());
  EXPECT_FALSE(SievedVerdicts(c.first, c.last, 0, true, VerdictRoute::kRandomised).SieveDecides());
  // A worker's source keeps no sieve of its own: its blocks say (Within).
  EXPECT_FALSE(SievedVerdicts(c.first, c.last, 0, false, VerdictRoute::kSieve).SieveDecides());

  // The last 40000 numbers (all of a short case): runs of uneven lengths
  // and single numbers in between, as the fast loop asks.
  const std::uint64_t from = std::max(c.first, c.last - 40000);
  for (const VerdictRoute route : {VerdictRoute::kSieve, VerdictRoute::kRandomised}) {
    SCOPED_TRACE(route == VerdictRoute::kSieve ? "sieve" : "randomised");
    SievedVerdicts verdicts(c.first, c.last, 0, true, route);
    std::uint64_t a = from;
    for (std::uint64_t length = 1; a <= c.last; length = length * 7 % 3001 + 1) {
      const std::uint64_t b = std::min(c.last, a + length - 1);
      std::uint64_t expected = 0;
      if (c.checkAll || length < 200) {
        for (std::uint64_t n = a; n <= b; ++n) expected += testing::IsPrimeByFixedBases(n) ? 1 : 0;
      } else {
        PrimeSieve exact(a, b);
        expected = exact.CountPrimes(a, b);
      }
      ASSERT_EQ(verdicts.CountRun(a, b), expected) << a << ".." << b;
      if (b < c.last) {
        const PrimeVerdicts::Verdict v = verdicts.IsPrime(b + 1);
        ASSERT_EQ(v == PrimeVerdicts::Verdict::kPrime, testing::IsPrimeByFixedBases(b + 1))
            << b + 1;
      }
      a = b + 2;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Routes, VerdictRouteTest, ::testing::ValuesIn(kRouteCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The workers decide a short range by the randomised route and a long one
// by the shared sieve: the same segments as one thread's walk either way.
TEST(VerdictRouteWorkersTest, ShortAndLongRangesAsOneThread) {
  const RangeCase cases[] = {
      {"ShortNear1e13", 10000000000000 - 20000, 10000000000000 + 20000, 1501, 500},
      {"LongNear1e13", 10000000000000 - 60000, 10000000000000 + 60000, 4001, 1000},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<VerdictSegment> byOne;
    for (const unsigned workers : {1u, 3u}) {
      ScanThreads options;
      options.deciders = workers;
      options.exactBlock = options.probableBlock = c.block;
      options.checkpoint = c.checkpoint;
      ParallelVerdicts verdicts(c.first, c.last, options);
      const std::vector<VerdictSegment> segments = AllSegments(verdicts);
      std::uint64_t primes = 0;
      for (const VerdictSegment& s : segments) primes += s.primes;
      std::uint64_t expected = 0;
      for (std::uint64_t n = c.first; n <= c.last; ++n)
        expected += testing::IsPrimeByFixedBases(n) ? 1 : 0;
      EXPECT_EQ(primes, expected) << workers;
      if (byOne.empty()) {
        byOne = segments;
        continue;
      }
      ASSERT_EQ(segments.size(), byOne.size());
      for (std::size_t i = 0; i < segments.size(); ++i) {
        ASSERT_EQ(segments[i].first, byOne[i].first);
        ASSERT_EQ(segments[i].last, byOne[i].last);
        ASSERT_EQ(segments[i].primes, byOne[i].primes);
      }
    }
  }
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

// Notes the workers leave with the square segments of their blocks: each
// names its square and whether it is the block's last segment.
class SquareNotes : public BlockNotes {
 public:
  void Annotate(std::vector<VerdictSegment>& segments, std::string& text) const override {
    for (VerdictSegment& s : segments) {
      if (s.first == s.last && IsSquare(s.first)) {
        const auto offset = static_cast<std::uint32_t>(text.size());
        text += "square " + std::to_string(s.first);
        if (&s == &segments.back()) text += " ends its block";
        s.note = offset;
        s.noteBytes = static_cast<std::uint32_t>(text.size()) - offset;
      }
    }
  }
};

// Every square's note arrives with its segment and reads back whole until
// the next segment is asked for, also with many workers refilling a small
// ring (the block of the last segment is freed only then).
TEST(ParallelVerdictsNotesTest, NotesComeWithTheirSegments) {
  const SquareNotes notes;
  for (unsigned workers : {1u, 3u, 15u}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    ScanThreads options;
    options.deciders = workers;
    options.exactBlock = 3000;
    options.checkpoint = 500;
    ParallelVerdicts verdicts(2, 2000000, options, &notes);
    VerdictSegment s;
    std::uint64_t squares = 0;
    while (verdicts.Next(&s, [] { return true; })) {
      const std::string_view note = verdicts.Note(s);
      if (s.first == s.last && IsSquare(s.first)) {
        ++squares;
        const std::string name = "square " + std::to_string(s.first);
        ASSERT_EQ(note.substr(0, name.size()), name);
        ASSERT_TRUE(note.size() == name.size() || note.substr(name.size()) == " ends its block")
            << note;
      } else {
        ASSERT_TRUE(note.empty()) << s.first;
      }
    }
    EXPECT_EQ(squares, 1413u);  // 2^2 .. 1414^2
  }
}

}  // namespace
}  // namespace velk
