// SharedPrimeSieve: blocks started with the small primes' sieve and filled
// by several threads in their turn give the exact sieve's verdicts; Skip
// lets the later blocks go on and Stop wakes a call still waiting for its
// turn.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "primality/PrimeSieve.h"
#include "primality/SharedPrimeSieve.h"

namespace velk {
namespace {

constexpr std::uint64_t kSurvivorLimit = 65536;
constexpr std::uint64_t kSegmentNumbers = 30ull * PrimeSieve::kSegmentBytes;

struct Claimed {
  std::uint64_t lo;
  std::uint64_t hi;
};

// Four workers claim blocks in order (under a lock, as the pool's workers
// do), then fill them unlocked; every number of every block gets the
// verdict of a survivor sieve and a single Beyond sieve together, whatever
// the lanes the base primes are split among. Blocks are of random length
// up to `longest`, and with wholeSegments every third one reaches to the
// end of the segment after its own (so that the lanes strike whole
// segments straight into it). One block in seven is skipped.
struct LanesCase {
  const char* name;
  unsigned lanes;
  std::uint64_t last;
  std::uint64_t longest;
  bool wholeSegments;
};

// Test names and messages show the case's name, not its bytes.
void PrintTo(const LanesCase& c, std::ostream* os) {
  *os << c.name;
}

class SharedPrimeSieveLanes : public ::testing::TestWithParam<LanesCase> {};

TEST_P(SharedPrimeSieveLanes, WorkersFillTheirBlocksInTurn) {
  // Two segments and a half: blocks on both sides of a segment's end, and
  // a whole segment inside.
  const std::uint64_t last = GetParam().last;
  const std::uint64_t first = last - 2 * kSegmentNumbers - kSegmentNumbers / 2;
  SharedPrimeSieve shared(first, last, kSurvivorLimit, GetParam().lanes);
  ASSERT_EQ(shared.Lanes(), GetParam().lanes);
  std::mutex claimLock;
  std::uint64_t nextLow = first;
  std::uint64_t seq = 0;
  std::mt19937_64 random(11);
  std::vector<std::vector<Claimed>> filled(4);
  std::vector<std::vector<std::uint64_t>> primes(4);
  std::vector<std::thread> workers;
  for (std::size_t w = 0; w < 4; ++w) {
    workers.emplace_back([&, w] {
      SharedPrimeSieve::Block block;
      for (;;) {
        Claimed claim{};
        bool skip = false;
        {
          std::lock_guard<std::mutex> lock(claimLock);
          if (nextLow > last) return;
          claim.lo = nextLow;
          claim.hi = nextLow + random() % GetParam().longest;
          if (GetParam().wholeSegments && seq % 3 == 1) {
            claim.hi = (nextLow / kSegmentNumbers + 2) * kSegmentNumbers - 1;
          }
          claim.hi = std::min(last, claim.hi);
          nextLow = claim.hi + 1;
          skip = ++seq % 7 == 0;
        }
        if (skip) {
          shared.Skip(claim.lo, claim.hi);
          continue;
        }
        PrimeSieve survivors(claim.lo, claim.hi, kSurvivorLimit);
        block.Start(claim.lo, claim.hi, survivors);
        ASSERT_TRUE(shared.Fill(claim.lo, claim.hi, &block));
        filled[w].push_back(claim);
        std::uint64_t count = 0;
        for (std::uint64_t n = claim.lo; n <= claim.hi; ++n) {
          if (block.IsPrime(n)) primes[w].push_back(n);
          count += block.IsPrime(n) ? 1 : 0;
        }
        EXPECT_EQ(block.CountPrimes(claim.lo, claim.hi), count);
      }
    });
  }
  for (std::thread& t : workers) t.join();

  PrimeSieve survivors(first, last, kSurvivorLimit);
  PrimeSieve beyond = PrimeSieve::Beyond(first, last, kSurvivorLimit);
  std::size_t blocks = 0;
  for (std::size_t w = 0; w < 4; ++w) {
    blocks += filled[w].size();
    std::size_t next = 0;
    for (const Claimed& c : filled[w]) {
      SCOPED_TRACE(c.lo);
      for (std::uint64_t n = survivors.NextSurvivor(c.lo); n <= c.hi;
           n = survivors.NextSurvivor(n + 1)) {
        if (!beyond.IsPrime(n)) continue;
        ASSERT_LT(next, primes[w].size());
        ASSERT_EQ(primes[w][next++], n);
      }
    }
    EXPECT_EQ(next, primes[w].size());
  }
  EXPECT_GE(blocks, GetParam().wholeSegments ? 3u : 9u);
}

// One lane up to 2^53, one class a lane (2, 4 and 8 lanes: the pool's
// tests) and half a class a lane at 10^15, where each lane's own sieve of
// the base primes is shorter (a sanitizer run's time).
const LanesCase kLanes[] = {
    {"OneLaneUpTo2To53", 1, 9007199254740991, kSegmentNumbers / 4, false},
    {"OneLaneWholeSegmentsUpTo2To53", 1, 9007199254740991, kSegmentNumbers / 2, true},
    {"EightLanesNear1e15", 8, 1000000000000000 + 12345, kSegmentNumbers / 4, false},
    {"EightLanesWholeSegmentsNear1e15", 8, 1000000000000000 + 12345, kSegmentNumbers / 2, true},
    {"SixteenLanesNear1e15", 16, 1000000000000000 + 12345, kSegmentNumbers / 4, false},
};

INSTANTIATE_TEST_SUITE_P(Lanes, SharedPrimeSieveLanes, ::testing::ValuesIn(kLanes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SharedPrimeSieve, StopWakesACallWaitingForItsTurn) {
  const std::uint64_t first = 1000000000000;
  SharedPrimeSieve shared(first, first + 100000, kSurvivorLimit, 4);
  std::atomic<int> result{-1};
  // The block before this one is never filled: the call waits until Stop.
  std::thread waiting([&] {
    SharedPrimeSieve::Block block;
    PrimeSieve small(first + 50001, first + 100000, kSurvivorLimit);
    block.Start(first + 50001, first + 100000, small);
    result = shared.Fill(first + 50001, first + 100000, &block) ? 1 : 0;
  });
  shared.Stop();
  waiting.join();
  EXPECT_EQ(result.load(), 0);
  SharedPrimeSieve::Block block;
  PrimeSieve small(first, first + 50000, kSurvivorLimit);
  block.Start(first, first + 50000, small);
  EXPECT_FALSE(shared.Fill(first, first + 50000, &block));
}

}  // namespace
}  // namespace velk
