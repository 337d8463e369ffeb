// ParallelVerdicts against the single-threaded sieves: the segments tile
// the range in order, squares and the numbers after them stand alone, and
// the counts are the exact sieve's for every worker count.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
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
    // a root of 2^22: in 1, 2, 4 and 8 lanes by the worker count), whose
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
    EXPECT_FALSE(s.abandoned);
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
      flat.insert(flat.end(), {s.first, s.last, s.primes, s.abandoned ? 1u : 0u});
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
  WorkerProbe probe;
  ScanThreads options;
  options.deciders = 3;
  options.probableBlock = std::uint64_t{1} << 22;  // 4096 pieces each, past the first blocks
  options.checkpoint = 1024;
  options.probe = &probe;
  const std::uint64_t first = 1000000000000;
  {
    ParallelVerdicts verdicts(first, first + (std::uint64_t{1} << 30), options);
    VerdictSegment s;
    ASSERT_TRUE(verdicts.Next(&s, [] { return true; }));
  }
  EXPECT_LE(probe.pieces - probe.piecesAtStop, 2u * options.deciders)
      << "pieces decided after the stop";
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
      all = trial.Passes(ProbableBase(n, trial.D(), detail::DrawProbableBits()));
    }
    if (all) break;
  }
  SievedVerdicts verdicts(n, n + 1000, {});
  SeedProbableGenerator(seed);
  EXPECT_EQ(verdicts.IsPrime(n), PrimeVerdicts::Verdict::kComposite) << "seed " << seed;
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
