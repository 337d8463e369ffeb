// PrimeSieve against trial division and independent oracles: exact
// verdicts (with 1 counted as prime), counts over runs that cross segments,
// jumps ahead, the survivors of the partial sieve (also with strike limits
// that cut through the pre-sieved primes), NextSurvivor, and the wheel
// sieve against the plain byte sieve on seeded windows up to 10^12; Beyond
// mode and streamed base primes against direct strikes up to 2^53; both
// segment sizes against the same references.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "number/IsPrimeTrial.h"
#include "number/Number.h"
#include "primality/PrimeSieve.h"
#include "testing/PrimeOracles.h"
#include "testing/PrimeSievePlain.h"

namespace velk {
namespace {

using testing::HasFactorUpTo;
using testing::IsPrimeByFixedBases;

// The exact mode's verdict: a prime, or 1 (trial division's quirk).
bool ExactVerdict(std::uint64_t n) {
  return n == 1 || IsPrimeByFixedBases(n);
}

// Survivor mode's verdict: at least 2 and no divisor d, 2 <= d <= limit,
// below the number itself (so the striking primes survive).
bool SurvivorVerdict(std::uint64_t n, std::uint64_t limit) {
  if (n < 2) return false;
  for (std::uint64_t d = 2; d <= limit && d * d <= n; ++d) {
    if (n % d == 0) return false;
  }
  return true;
}

// The numbers of one segment of the wheel sieve.
constexpr std::uint64_t kSegmentNumbers = 30ull * PrimeSieve::kSegmentBytes;

// The trial division's verdict, through the number model.
bool TrialVerdict(std::uint64_t n) {
  return IsPrimeTrial(Number::Double(static_cast<double>(n)));
}

TEST(PrimeSieve, SmallNumbersFollowTheTrialDivision) {
  struct Case {
    std::uint64_t n;
    bool prime;
  };
  const Case cases[] = {{0, false},  {1, true},    {2, true},    {3, true},      {4, false},
                        {5, true},   {9, false},   {13, true},   {15, false},    {17, true},
                        {25, false}, {169, false}, {289, false}, {15015, false}, {15017, true}};
  PrimeSieve sieve(0, 20000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(sieve.IsPrime(c.n), c.prime);
    EXPECT_EQ(TrialVerdict(c.n), c.prime);
  }
}

TEST(PrimeSieve, EveryNumberUpTo300000MatchesTrialDivision) {
  PrimeSieve sieve(0, 300000);
  for (std::uint64_t n = 0; n <= 300000; ++n) {
    ASSERT_EQ(sieve.IsPrime(n), TrialVerdict(n)) << n;
  }
}

TEST(PrimeSieve, SeededWindowsUpTo1e11MatchTrialDivision) {
  std::mt19937_64 random(1222);
  const std::uint64_t tops[] = {1000000, 100000000, 10000000000, 100000000000};
  for (std::uint64_t top : tops) {
    for (int round = 0; round < 3; ++round) {
      const std::uint64_t low = random() % top;
      const std::uint64_t length = top >= 10000000000 ? 1500 : 150000;
      SCOPED_TRACE(low);
      PrimeSieve sieve(low, low + length);
      for (std::uint64_t n = low; n <= low + length; ++n) {
        ASSERT_EQ(sieve.IsPrime(n), TrialVerdict(n)) << n;
      }
    }
  }
}

TEST(PrimeSieve, CountsMatchTheSumOfVerdicts) {
  std::mt19937_64 random(7);
  for (int round = 0; round < 20; ++round) {
    const std::uint64_t low = random() % 50000000;
    const std::uint64_t high = low + random() % 300000;
    PrimeSieve counter(low, high);
    PrimeSieve checker(low, high);
    std::uint64_t a = low;
    while (a <= high) {
      const std::uint64_t b = std::min(high, a + random() % 90000);
      std::uint64_t expected = 0;
      for (std::uint64_t n = a; n <= b; ++n) expected += checker.IsPrime(n) ? 1u : 0u;
      ASSERT_EQ(counter.CountPrimes(a, b), expected) << a << ".." << b;
      a = b + 1 + random() % 3;  // small gaps, as after a square
    }
  }
}

TEST(PrimeSieve, KnownPrimeCounts) {
  struct Case {
    std::uint64_t low, high, count;
  };
  // 1 counts as prime, as the trial division says.
  const Case cases[] = {
      {2, 1000000, 78498}, {0, 1000000, 78499}, {2, 100000000, 5761455},       {1, 1, 1}, {2, 2, 1},
      {0, 0, 0},           {24, 28, 0},         {1000000000, 1000100000, 4832}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.low);
    PrimeSieve sieve(c.low, c.high);
    EXPECT_EQ(sieve.CountPrimes(c.low, c.high), c.count);
  }
}

TEST(PrimeSieve, JumpsAheadAcrossWindows) {
  PrimeSieve jumping(1000, 10000000);
  PrimeSieve reference(1000, 10000000);
  std::mt19937_64 random(3);
  std::vector<bool> truth(10000001);
  for (std::uint64_t n = 1000; n <= 10000000; ++n) truth[n] = reference.IsPrime(n);
  for (std::uint64_t n = 1000; n <= 10000000; n += 1 + random() % 400000) {
    ASSERT_EQ(jumping.IsPrime(n), truth[n]) << n;
  }
}

TEST(PrimeSieve, SurvivorsAbove1e12HaveNoSmallFactor) {
  const std::uint64_t low = 1000000000000 - 3000;
  const std::uint64_t high = 1000000000000 + 20000;
  PrimeSieve survivors(low, high, 65536);
  EXPECT_FALSE(survivors.Exact());
  for (std::uint64_t n = low; n <= high; ++n) {
    ASSERT_EQ(survivors.IsPrime(n), !HasFactorUpTo(n, 65536)) << n;
  }
  EXPECT_TRUE(PrimeSieve(0, 1000, 65536).Exact());
}

// Strike limits that cut between and through the pre-sieve groups, the
// wheel primes and the chunked primes: every number of 0..200000 against
// the survivor oracle, by IsPrime, by NextSurvivor and by counts.
struct LimitCase {
  const char* name;
  std::uint64_t limit;
};

// Test names and messages show the case's name, not its bytes.
void PrintTo(const LimitCase& c, std::ostream* os) {
  *os << c.name;
}

class SurvivorLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(SurvivorLimit, EveryNumberUpTo200000) {
  const std::uint64_t limit = GetParam().limit;
  constexpr std::uint64_t kTop = 200000;
  const std::uint64_t high = std::max<std::uint64_t>(kTop, (limit + 1) * (limit + 1));
  std::vector<bool> truth(kTop + 1);
  for (std::uint64_t n = 0; n <= kTop; ++n) truth[n] = SurvivorVerdict(n, limit);

  PrimeSieve verdicts(0, high, limit);
  EXPECT_FALSE(verdicts.Exact());
  for (std::uint64_t n = 0; n <= kTop; ++n) ASSERT_EQ(verdicts.IsPrime(n), truth[n]) << n;

  PrimeSieve walker(0, high, limit);
  std::uint64_t n = 0;
  while (n <= kTop) {
    const std::uint64_t next = walker.NextSurvivor(n);
    for (std::uint64_t m = n; m < std::min(next, kTop + 1); ++m) ASSERT_FALSE(truth[m]) << m;
    if (next > kTop) break;
    ASSERT_TRUE(truth[next]) << next;
    n = next + 1;
  }

  PrimeSieve counter(0, high, limit);
  std::mt19937_64 random(limit);
  for (std::uint64_t a = 0; a <= kTop;) {
    const std::uint64_t b = std::min(kTop, a + random() % 5000);
    const auto expected = static_cast<std::uint64_t>(
        std::count(truth.begin() + static_cast<std::ptrdiff_t>(a),
                   truth.begin() + static_cast<std::ptrdiff_t>(b) + 1, true));
    ASSERT_EQ(counter.CountPrimes(a, b), expected) << a << ".." << b;
    a = b + 1;
  }
}

const LimitCase kLimits[] = {{"BelowTheWheelPrimes", 5}, {"Only7", 7},
                             {"Through16", 16},          {"FirstGroup", 17},
                             {"Through28", 28},          {"Through52", 52},
                             {"EveryGroup", 89},         {"PastTheGroups", 97},
                             {"ChunkedPrimes", 300},     {"PastTheChunkedPrimes", 20000}};

INSTANTIATE_TEST_SUITE_P(Limits, SurvivorLimit, ::testing::ValuesIn(kLimits),
                         [](const auto& info) { return std::string(info.param.name); });

// Seeded windows: the wheel sieve against the plain sieve under one mix of
// ascending queries (single verdicts, counts over runs, next primes and
// jumps of up to one and a half segments), and against the fixed-base oracle on a
// sample of each window.
struct WindowCase {
  const char* name;
  std::uint64_t low;
  std::uint64_t length;
};

// Test names and messages show the case's name, not its bytes.
void PrintTo(const WindowCase& c, std::ostream* os) {
  *os << c.name;
}

class SieveWindow : public ::testing::TestWithParam<WindowCase> {};

// The first prime from which base primes go through the buckets, squared:
// where they join the sieve.
constexpr std::uint64_t kFirstBucketPrime = 131101;

TEST_P(SieveWindow, SameAsThePlainSieve) {
  const WindowCase& window = GetParam();
  const std::uint64_t low = window.low;
  const std::uint64_t high = low + window.length;
  PrimeSieve fast(low, high);
  PrimeSievePlain plain(low, high);
  ASSERT_TRUE(fast.Exact());
  std::mt19937_64 random(low ^ window.length);
  std::uint64_t n = low;
  while (n <= high) {
    switch (random() % 16) {
      case 0:
      case 1:
      case 2:
      case 3:
      case 4: {
        ASSERT_EQ(fast.IsPrime(n), plain.IsPrime(n)) << n;
        n += 1 + random() % 64;
        break;
      }
      case 5:
      case 6:
      case 7:
      case 8:
      case 9:
      case 10:
      case 11: {
        const std::uint64_t b = std::min(high, n + random() % 400000);
        ASSERT_EQ(fast.CountPrimes(n, b), plain.CountPrimes(n, b)) << n << ".." << b;
        n = b + 1;
        break;
      }
      case 12:
      case 13:
      case 14: {
        std::uint64_t m = n;
        while (m <= high && !plain.IsPrime(m)) ++m;
        const std::uint64_t next = fast.NextSurvivor(n);
        ASSERT_EQ(next, m <= high ? m : high + 1) << n;
        n = next + 1;
        break;
      }
      default:
        n += random() % (kSegmentNumbers + kSegmentNumbers / 2);
        break;
    }
  }
  PrimeSieve sampled(low, high);
  for (std::uint64_t k = 0; k < 400; ++k) {
    const std::uint64_t m = low + k * (window.length / 400) + random() % 7;
    ASSERT_EQ(sampled.IsPrime(m), ExactVerdict(m)) << m;
  }
}

const WindowCase kWindows[] = {
    {"FromZero", 0, 3 * kSegmentNumbers},
    {"AcrossTheSecondSegment", kSegmentNumbers - 1000, 20000},
    {"AcrossSegments5To7", 5 * kSegmentNumbers - 3000, 2 * kSegmentNumbers + 6000},
    {"Near1e8", 100000000 - 5000000, 10000000},
    {"WhereBucketPrimesJoin", kFirstBucketPrime* kFirstBucketPrime - 9000000, 20000000},
    {"Near1e11", 100000000000 - 7000000, 20000000},
    {"JustBelow1e12", 1000000000000 - 20000001, 20000000},
    // Exact above 10^12 too (base primes beyond the shared table).
    {"ExactNear3e13", 30000000000000 - 1000000, 4000000},
};

INSTANTIATE_TEST_SUITE_P(Windows, SieveWindow, ::testing::ValuesIn(kWindows),
                         [](const auto& info) { return std::string(info.param.name); });

// Survivor mode from 10^12 up to 2^53: IsPrime, NextSurvivor and counts
// against the survivor oracle, for the scan's limit and for small ones.
struct SurvivorCase {
  const char* name;
  std::uint64_t low;
  std::uint64_t limit;
};

// Test names and messages show the case's name, not its bytes.
void PrintTo(const SurvivorCase& c, std::ostream* os) {
  *os << c.name;
}

class SurvivorWindow : public ::testing::TestWithParam<SurvivorCase> {};

TEST_P(SurvivorWindow, MatchesTheSurvivorOracle) {
  const SurvivorCase& window = GetParam();
  constexpr std::uint64_t kLength = 30000;
  const std::uint64_t low = window.low;
  const std::uint64_t high = low + kLength;
  std::vector<bool> truth(kLength + 1);
  for (std::uint64_t k = 0; k <= kLength; ++k) truth[k] = SurvivorVerdict(low + k, window.limit);

  PrimeSieve verdicts(low, high, window.limit);
  ASSERT_FALSE(verdicts.Exact());
  for (std::uint64_t k = 0; k <= kLength; ++k) {
    ASSERT_EQ(verdicts.IsPrime(low + k), truth[k]) << low + k;
  }
  PrimeSieve walker(low, high, window.limit);
  std::uint64_t expected = low;
  for (std::uint64_t k = 0; k <= kLength; ++k) {
    if (!truth[k]) continue;
    ASSERT_EQ(walker.NextSurvivor(expected), low + k) << expected;
    expected = low + k + 1;
  }
  EXPECT_EQ(walker.NextSurvivor(expected), high + 1);
  PrimeSieve counter(low, high, window.limit);
  const auto all = static_cast<std::uint64_t>(std::count(truth.begin(), truth.end(), true));
  EXPECT_EQ(counter.CountPrimes(low, high), all);
}

const SurvivorCase kSurvivorWindows[] = {
    {"From1e12", 1000000000000, 65536},
    {"Near3e13", 30000000000017, 65536},
    {"Near1e15SmallLimit", 999999999990000, 97},
    {"Near1e15Limit20", 1000000000000000, 20},
    {"JustBelow2To53", 9007199254740991 - 30000, 65536},
};

INSTANTIATE_TEST_SUITE_P(Windows, SurvivorWindow, ::testing::ValuesIn(kSurvivorWindows),
                         [](const auto& info) { return std::string(info.param.name); });

// Where the base primes are too many for the plain sieve (up to 9.5 * 10^7
// near 2^53), the reference strikes the window directly: every multiple
// p * m, m >= p, of each base prime from `from` up to the root, one flag per
// number. Its base primes come from the simplest sieve of the odd numbers.
std::vector<std::uint32_t> BasePrimesUpTo(std::uint64_t limit) {
  std::vector<std::uint32_t> list{2};
  std::vector<std::uint8_t> composite(limit / 2 + 1);  // index i: 2 i + 1
  for (std::uint64_t i = 1; 2 * i + 1 <= limit; ++i) {
    if (composite[i]) continue;
    const std::uint64_t p = 2 * i + 1;
    list.push_back(static_cast<std::uint32_t>(p));
    for (std::uint64_t j = p * p / 2; j < composite.size(); j += p) composite[j] = 1;
  }
  return list;
}

std::vector<bool> StruckByPrimesFrom(const std::vector<std::uint32_t>& basePrimes,
                                     std::uint64_t low, std::uint64_t high, std::uint64_t from) {
  std::vector<bool> struck(high - low + 1);
  for (const std::uint32_t prime : basePrimes) {
    const std::uint64_t p = prime;
    if (p < from) continue;
    for (std::uint64_t m = std::max(p * p, (low + p - 1) / p * p); m <= high; m += p) {
      struck[m - low] = true;
    }
  }
  return struck;
}

// Beyond mode (and exact mode with streamed base primes) on windows of two
// segments and more from 10^12 to 2^53 - 1, under ascending queries with
// jumps, against the direct strikes; beside the survivor sieve it gives the
// fixed-base oracle's verdict.
struct BeyondCase {
  const char* name;
  std::uint64_t low;
  std::uint64_t length;
};

void PrintTo(const BeyondCase& c, std::ostream* os) {
  *os << c.name;
}

class BeyondWindow : public ::testing::TestWithParam<BeyondCase> {
 protected:
  // The window's numbers and the sieve bytes that hold them.
  const std::uint64_t low_ = GetParam().low;
  const std::uint64_t high_ = low_ + GetParam().length - 1;
  const std::uint64_t firstByte_ = low_ / 30;
  const std::uint64_t lastByte_ = high_ / 30;
};

TEST_P(BeyondWindow, StrikesEveryLargerPrimeAndNoOther) {
  constexpr std::uint64_t kSurvivorLimit = 65536;
  const BeyondCase& window = GetParam();
  const std::uint64_t low = window.low;
  const std::uint64_t high = low + window.length - 1;
  const std::vector<std::uint32_t> basePrimes = BasePrimesUpTo(IntegerSqrt(high));
  const std::vector<bool> beyondStruck =
      StruckByPrimesFrom(basePrimes, low, high, kSurvivorLimit + 1);
  std::mt19937_64 random(low);
  {
    PrimeSieve beyond = PrimeSieve::Beyond(low, high, kSurvivorLimit);
    EXPECT_FALSE(beyond.Exact());
    std::vector<std::uint8_t> bytes;
    std::uint64_t n = low;
    while (n <= high) {
      const std::uint64_t kind = random() % 8;
      if (kind < 5) {
        // One by one over a stretch.
        const std::uint64_t stop = std::min(high, n + random() % 100000);
        for (; n <= stop; ++n) {
          if (PrimeSieve::kResidueBit[n % 30] == 0) continue;
          ASSERT_EQ(beyond.IsPrime(n), !beyondStruck[n - low]) << n;
        }
      } else if (kind < 7) {
        // A stretch of bytes, as the shared sieve hands them out.
        const std::uint64_t b = std::min(high, n + random() % (2 * kSegmentNumbers));
        bytes.assign(b / 30 - n / 30 + 1, 0);
        beyond.CopyBytes(n / 30, b / 30, bytes.data());
        for (std::uint64_t m = n; m <= b; ++m) {
          const std::uint8_t bit = PrimeSieve::kResidueBit[m % 30];
          if (bit == 0) continue;
          ASSERT_EQ((bytes[m / 30 - n / 30] & bit) != 0, !beyondStruck[m - low]) << m;
        }
        n = b + 1;
      } else {
        n += random() % (kSegmentNumbers + kSegmentNumbers / 2);  // a jump ahead
      }
    }
  }
  // Exact mode streams the same base primes (and strikes the small ones).
  // (Numbers not prime to 30 have no bit: no need to ask for them.)
  const std::vector<bool> allStruck = StruckByPrimesFrom(basePrimes, low, high, 7);
  PrimeSieve exact(low, high);
  ASSERT_TRUE(exact.Exact());
  for (std::uint64_t n = low; n <= high; ++n) {
    if (PrimeSieve::kResidueBit[n % 30] == 0) continue;
    ASSERT_EQ(exact.IsPrime(n), !allStruck[n - low]) << n;
  }
  // Beside the survivors: the primes, on a sample.
  PrimeSieve survivors(low, high, kSurvivorLimit);
  PrimeSieve beyond = PrimeSieve::Beyond(low, high, kSurvivorLimit);
  for (std::uint64_t n = survivors.NextSurvivor(low); n <= high;
       n = survivors.NextSurvivor(n + 1 + random() % 20000)) {
    ASSERT_EQ(beyond.IsPrime(n), IsPrimeByFixedBases(n)) << n;
  }
}

// Sieves of some residue classes only, ANDed (as the shared sieve's lanes
// hand them out), give the bytes of one sieve of every class, split two
// and eight ways; without the first lane's classes composites stand.
TEST_P(BeyondWindow, ClassesTogetherStrikeWhatAllDo) {
  constexpr std::uint64_t kSurvivorLimit = 65536;
  const std::uint64_t low = GetParam().low;
  const std::uint64_t high = low + GetParam().length - 1;
  const std::uint64_t firstByte = low / 30;
  const std::uint64_t lastByte = high / 30;
  std::vector<std::uint8_t> all(lastByte - firstByte + 1);
  PrimeSieve::Beyond(low, high, kSurvivorLimit).CopyBytes(firstByte, lastByte, all.data());
  // 16: each class in two halves by the parity of p / 30.
  for (const unsigned lanes : {2u, 8u, 16u}) {
    SCOPED_TRACE(lanes);
    std::vector<std::uint8_t> anded(all.size(), 0xFF);
    std::vector<std::uint8_t> withoutFirst(all.size(), 0xFF);
    for (unsigned k = 0; k < lanes; ++k) {
      std::uint8_t classes = 0;
      for (unsigned c = k % 8; c < 8; c += std::min(lanes, 8u))
        classes = static_cast<std::uint8_t>(classes | 1u << c);
      const std::uint8_t halves =
          lanes > 8 ? static_cast<std::uint8_t>(1u << (k / 8)) : PrimeSieve::kBothHalves;
      PrimeSieve lane = PrimeSieve::Beyond(low, high, kSurvivorLimit, classes, halves);
      // ANDed in two calls, the second from the middle of a segment on.
      std::vector<std::uint8_t> mine(all.size(), 0xFF);
      const std::uint64_t middle = firstByte + (lastByte - firstByte) / 2;
      lane.AndBytes(firstByte, middle, mine.data());
      lane.AndBytes(middle + 1, lastByte, mine.data() + (middle + 1 - firstByte));
      for (std::size_t i = 0; i < all.size(); ++i) {
        anded[i] &= mine[i];
        if (k > 0) withoutFirst[i] &= mine[i];
      }
    }
    EXPECT_TRUE(anded == all);
    EXPECT_FALSE(withoutFirst == all);
  }
}

// StrikeBytes strikes whole segments straight into the caller's bytes
// (the shared sieve's lanes into a worker's block) and ANDs the parts of
// the others: the same bytes as AndBytes, cut anywhere; and a segment
// struck so is not held, so that a query back in it, right after, still
// gets its own verdict (and the calls after it go on).
TEST_P(BeyondWindow, StrikeBytesGivesAndBytesBytes) {
  constexpr std::uint64_t kSurvivorLimit = 65536;
  const std::uint64_t wholeFrom = ((firstByte_ >> PrimeSieve::kSegmentLog) + 1)
                                  << PrimeSieve::kSegmentLog;
  const std::uint64_t wholeTo = wholeFrom + PrimeSieve::kSegmentBytes - 1;
  ASSERT_LE(wholeTo, lastByte_);  // a whole segment inside
  // A few bytes, the rest of the first segment, a whole segment (then the
  // queries back in it), the rest; or all of it in one call.
  const std::vector<std::vector<std::uint64_t>> cuts = {
      {firstByte_ + 3, wholeFrom - 1, wholeTo, lastByte_}, {lastByte_}};
  for (const std::uint8_t classes : {PrimeSieve::kAllClasses, std::uint8_t{0x24}}) {
    SCOPED_TRACE(static_cast<int>(classes));
    std::vector<std::uint8_t> anded(lastByte_ - firstByte_ + 1, 0xFF);
    PrimeSieve::Beyond(low_, high_, kSurvivorLimit, classes)
        .AndBytes(firstByte_, lastByte_, anded.data());
    for (const auto& ends : cuts) {
      SCOPED_TRACE(ends.size());
      PrimeSieve lane = PrimeSieve::Beyond(low_, high_, kSurvivorLimit, classes);
      std::vector<std::uint8_t> struck(anded.size(), 0xFF);
      std::uint64_t from = firstByte_;
      for (const std::uint64_t end : ends) {
        lane.StrikeBytes(from, end, struck.data() + (from - firstByte_));
        from = end + 1;
        if (end != wholeTo) continue;
        for (std::uint64_t byte = wholeFrom; byte < wholeFrom + 2000; byte += 97) {
          for (const std::uint64_t r : {1u, 7u, 11u, 13u, 17u, 19u, 23u, 29u}) {
            const std::uint64_t n = 30 * byte + r;
            ASSERT_EQ(lane.IsPrime(n), (anded[byte - firstByte_] & PrimeSieve::kResidueBit[r]) != 0)
                << n;
          }
        }
      }
      ASSERT_TRUE(struck == anded);
    }
  }
}

const BeyondCase kBeyondWindows[] = {
    {"From1e12", 1000000000000, 2 * kSegmentNumbers + 12345},
    // Streamed base primes start with a root of 2^20.
    {"AcrossRoot2To20", (std::uint64_t{1} << 40) - kSegmentNumbers, 2 * kSegmentNumbers},
    // Where a one-thread pass's Beyond sieve first files base primes more
    // than one segment ahead (ranges ending from about 1.7 * 10^12).
    {"Near3e13", 30000000000000 - 555, 2 * kSegmentNumbers + 777},
    {"Near4e14", 400000000000000 - 777, 2 * kSegmentNumbers + 999},
    {"UpTo2To53", (std::uint64_t{1} << 53) - 2 * kSegmentNumbers - 4321,
     2 * kSegmentNumbers + 4321},
};

INSTANTIATE_TEST_SUITE_P(Windows, BeyondWindow, ::testing::ValuesIn(kBeyondWindows),
                         [](const auto& info) { return std::string(info.param.name); });

// The segment's size never shows in the bytes: with either size, whatever
// the range's end would choose, the exact and survivor sieves give the
// reference's verdicts under one seeded mix of ascending queries (verdicts,
// copies and counts over stretches of up to two wide segments, jumps), and
// two Beyond lanes of complementary classes, striking into one array under
// their own seeded cuts (whole segments straight in), give the primes
// beside the survivors. The reference is the plain sieve below 10^12, the
// direct strikes above (too many base primes for the plain sieve).
class BothSegments : public BeyondWindow {};

TEST_P(BothSegments, SameVerdictsAsTheReference) {
  constexpr std::uint64_t kSurvivorLimit = 65536;
  constexpr std::uint64_t kWideNumbers = 30ull << PrimeSieve::kWideSegmentLog;
  const std::uint64_t low = low_;
  const std::uint64_t high = high_;
  // Composite flags (n - low) of the exact sieve and of the survivors.
  std::vector<bool> exactStruck(high - low + 1);
  std::vector<bool> survivorStruck(high - low + 1);
  if (high < 1000000000000) {
    PrimeSievePlain exact(low, high);
    PrimeSievePlain survivors(low, high, kSurvivorLimit);
    for (std::uint64_t n = low; n <= high; ++n) {
      exactStruck[n - low] = !exact.IsPrime(n);
      survivorStruck[n - low] = !survivors.IsPrime(n);
    }
  } else {
    const std::vector<std::uint32_t> basePrimes = BasePrimesUpTo(IntegerSqrt(high));
    const std::vector<std::uint32_t> small(
        basePrimes.begin(), std::upper_bound(basePrimes.begin(), basePrimes.end(), kSurvivorLimit));
    survivorStruck = StruckByPrimesFrom(small, low, high, 7);
    const std::vector<bool> beyond = StruckByPrimesFrom(basePrimes, low, high, kSurvivorLimit + 1);
    for (std::uint64_t i = 0; i < exactStruck.size(); ++i) {
      exactStruck[i] = survivorStruck[i] || beyond[i];
    }
  }
  // The first number of a..b whose bit in `bytes` (from byte a / 30) is not
  // the reference's, or b + 1.
  const auto firstMismatch = [&](const std::vector<bool>& struck, const std::uint8_t* bytes,
                                 std::uint64_t a, std::uint64_t b) {
    for (std::uint64_t n = a; n <= b; ++n) {
      const std::uint8_t bit = PrimeSieve::kResidueBit[n % 30];
      if (bit != 0 && ((bytes[n / 30 - a / 30] & bit) != 0) == struck[n - low]) return n;
    }
    return b + 1;
  };
  for (const std::uint32_t segmentLog : {PrimeSieve::kSegmentLog, PrimeSieve::kWideSegmentLog}) {
    SCOPED_TRACE(segmentLog);
    for (const std::uint64_t limit : {IntegerSqrt(high), kSurvivorLimit}) {
      SCOPED_TRACE(limit);
      const std::vector<bool>& struck = limit == kSurvivorLimit ? survivorStruck : exactStruck;
      PrimeSieve sieve = PrimeSieve::WithSegment(low, high, limit, segmentLog);
      ASSERT_EQ(sieve.SegmentLog(), segmentLog);
      std::mt19937_64 random(low);  // the same queries for both sizes
      std::vector<std::uint8_t> bytes;
      for (std::uint64_t n = low; n <= high;) {
        const std::uint64_t kind = random() % 8;
        const std::uint64_t b =
            std::min(high, n + random() % (kind < 2 ? 20000 : 2 * kWideNumbers));
        if (kind < 2) {
          for (std::uint64_t m = n; m <= b; ++m) {
            if (PrimeSieve::kResidueBit[m % 30] == 0) continue;
            ASSERT_EQ(sieve.IsPrime(m), !struck[m - low]) << m;
          }
        } else if (kind < 5) {
          bytes.assign(b / 30 - n / 30 + 1, 0);
          sieve.CopyBytes(n / 30, b / 30, bytes.data());
          ASSERT_EQ(firstMismatch(struck, bytes.data(), n, b), b + 1) << n << ".." << b;
        } else if (kind < 7) {
          std::uint64_t expected = 0;
          for (std::uint64_t m = n; m <= b; ++m) {
            expected += PrimeSieve::kResidueBit[m % 30] != 0 && !struck[m - low] ? 1u : 0u;
          }
          ASSERT_EQ(sieve.CountPrimes(n, b), expected) << n << ".." << b;
        } else {
          n = b + 1;  // a jump ahead
          continue;
        }
        n = b + 1;
      }
    }
    std::vector<std::uint8_t> lanes(lastByte_ - firstByte_ + 1, 0xFF);
    for (const std::uint8_t classes : {std::uint8_t{0x24}, std::uint8_t{0xDB}}) {
      PrimeSieve lane =
          PrimeSieve::BeyondWithSegment(low, high, kSurvivorLimit, classes, segmentLog);
      ASSERT_EQ(lane.SegmentLog(), segmentLog);
      std::mt19937_64 random(low ^ classes);
      for (std::uint64_t byte = firstByte_; byte <= lastByte_;) {
        const std::uint64_t end =
            std::min(lastByte_, byte + random() % (std::uint64_t{3} << segmentLog));
        lane.StrikeBytes(byte, end, lanes.data() + (byte - firstByte_));
        byte = end + 1;
      }
    }
    for (std::uint64_t n = low; n <= high; ++n) {
      const std::uint8_t bit = PrimeSieve::kResidueBit[n % 30];
      if (bit == 0 || survivorStruck[n - low]) continue;
      ASSERT_EQ((lanes[n / 30 - firstByte_] & bit) == 0, exactStruck[n - low]) << n;
    }
  }
}

// Windows of two wide segments and more, each over a wide segment's edge.
const BeyondCase kSegmentWindows[] = {
    {"Near1e11", 100000000000 - 12345, 2 * (30ull << 20) + 54321},
    {"AcrossRoot2To20", (std::uint64_t{1} << 40) - (30ull << 20), 2 * (30ull << 20) + 999},
    {"Near1e13", 10000000000000 - 777, 2 * (30ull << 20) + 4321},
    {"Near1e15", 1000000000000000 - 555, 2 * (30ull << 20) + 777},
    {"UpTo2To53", (std::uint64_t{1} << 53) - 2 * (30ull << 20) - 4321, 2 * (30ull << 20) + 4321},
};

INSTANTIATE_TEST_SUITE_P(Windows, BothSegments, ::testing::ValuesIn(kSegmentWindows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PrimeSieve, NextSurvivorAtTheEdges) {
  struct Case {
    const char* name;
    std::uint64_t high;
    std::uint64_t limit;  // 0: exact
    std::uint64_t n;
    std::uint64_t next;
  };
  const Case cases[] = {
      {"OneIsTheFirstPrime", 100, 0, 0, 1},
      {"OneItself", 100, 0, 1, 1},
      {"Two", 100, 0, 2, 2},
      {"FourToFive", 100, 0, 4, 5},
      {"SixToSeven", 100, 0, 6, 7},
      {"NoneLeftGivesHighPlusOne", 96, 0, 90, 97},
      {"HighItselfIsPrime", 97, 0, 90, 97},
      {"OnlyOneInTheRange", 1, 0, 0, 1},
      {"OneIsNoSurvivor", 100000, 10, 0, 2},
      {"FirstSurvivorAfterTheWheel", 100000, 10, 6, 7},
      {"SurvivorPastLimit", 100000, 10, 120, 121},
      {"BeyondHigh", 100, 0, 150, 101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrimeSieve sieve = c.limit == 0 ? PrimeSieve(0, c.high) : PrimeSieve(0, c.high, c.limit);
    EXPECT_EQ(sieve.NextSurvivor(c.n), c.next);
  }
}

// Out of the scan's order: queries in random order, below low and back to
// earlier segments, each answered as a fresh sieve would.
TEST(PrimeSieve, QueriesInAnyOrder) {
  const std::uint64_t low = 100000000000 + 3 * kSegmentNumbers;
  const std::uint64_t high = low + 2 * kSegmentNumbers;
  const std::uint64_t bottom = low - 3 * kSegmentNumbers;  // queries start here
  PrimeSieve sieve(low, high);
  std::mt19937_64 random(5);
  for (int k = 0; k < 500; ++k) {
    const std::uint64_t n = bottom + random() % (high - bottom + 1);
    ASSERT_EQ(sieve.IsPrime(n), ExactVerdict(n)) << n;
  }
  for (int k = 0; k < 20; ++k) {
    const std::uint64_t a = bottom + random() % (high - bottom + 1);
    const std::uint64_t b = std::min(high, a + random() % 3000000);
    ASSERT_EQ(sieve.CountPrimes(a, b), PrimeSievePlain(a, b).CountPrimes(a, b)) << a << ".." << b;
    const std::uint64_t next = sieve.NextSurvivor(a);
    ASSERT_TRUE(next > high || ExactVerdict(next)) << a;
    const std::uint64_t upTo = std::min(next, high);
    ASSERT_EQ(PrimeSievePlain(a, upTo).CountPrimes(a, upTo), next > high ? 0u : 1u) << a;
  }
}

// The same with streamed base primes (a root above 2^20): each step back
// or long jump streams them anew, in exact and in Beyond mode.
TEST(PrimeSieve, StreamedBasePrimesAfterStepsBack) {
  const std::uint64_t low = 400000000000000;
  const std::uint64_t high = low + 3 * kSegmentNumbers;
  PrimeSieve exact(low, high);
  PrimeSieve survivors(low, high, 65536);
  PrimeSieve beyond = PrimeSieve::Beyond(low, high, 65536);
  std::mt19937_64 random(53);
  for (int k = 0; k < 24; ++k) {
    const std::uint64_t a = low + random() % (high - low - 1000);
    SCOPED_TRACE(a);
    for (std::uint64_t n = a; n < a + 1000; ++n) {
      const bool prime = ExactVerdict(n);
      ASSERT_EQ(exact.IsPrime(n), prime) << n;
      if (survivors.IsPrime(n)) {
        ASSERT_EQ(beyond.IsPrime(n), prime) << n;
      }
    }
  }
}

// Blocks of one range, each with its own sieve (as worker threads use
// them), add up to one sieve's count; sieves queried in turn do not
// disturb each other.
TEST(PrimeSieve, DisjointBlocksAddUpToTheWholeRange) {
  const std::uint64_t low = 100000000000 - 12345;
  const std::uint64_t high = low + 4 * kSegmentNumbers + 777;
  const std::uint64_t whole = PrimeSievePlain(low, high).CountPrimes(low, high);
  std::mt19937_64 random(99);
  std::uint64_t total = 0;
  for (std::uint64_t a = low; a <= high;) {
    const std::uint64_t b = std::min(high, a + random() % (2 * kSegmentNumbers));
    total += PrimeSieve(a, b).CountPrimes(a, b);
    a = b + 1;
  }
  EXPECT_EQ(total, whole);

  PrimeSieve first(low, high);
  PrimeSieve second(low, high);
  std::uint64_t sumFirst = 0;
  std::uint64_t sumSecond = 0;
  for (std::uint64_t a = low; a <= high; a += 1000000) {
    const std::uint64_t b = std::min(high, a + 999999);
    sumFirst += first.CountPrimes(a, b);
    sumSecond += second.CountPrimes(a, b);
  }
  EXPECT_EQ(sumFirst, whole);
  EXPECT_EQ(sumSecond, whole);

  // A worker's sieve over the whole range takes every third block (blocks of
  // one segment and a bit, so they start anywhere in a segment), jumping
  // ahead from one to the next; the other two workers take the rest.
  const std::uint64_t block = kSegmentNumbers + 4321;
  std::uint64_t workers = 0;
  for (std::uint64_t w = 0; w < 3; ++w) {
    PrimeSieve worker(low, high);
    for (std::uint64_t a = low + w * block; a <= high; a += 3 * block) {
      workers += worker.CountPrimes(a, std::min(high, a + block - 1));
    }
  }
  EXPECT_EQ(workers, whole);
}

// Four threads, each with its own sieve over its own block: the same counts
// as one thread (and no data race under the thread sanitizer).
TEST(PrimeSieve, SievesInParallelThreads) {
  constexpr std::uint64_t low = 10000000000;
  constexpr std::uint64_t block = kSegmentNumbers + 12345;
  std::uint64_t counts[4] = {};
  std::vector<std::thread> threads;
  for (std::uint64_t t = 0; t < 4; ++t) {
    threads.emplace_back([&counts, t] {
      const std::uint64_t a = low + t * block;
      counts[t] = PrimeSieve(a, a + block - 1).CountPrimes(a, a + block - 1);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::uint64_t t = 0; t < 4; ++t) {
    const std::uint64_t a = low + t * block;
    EXPECT_EQ(counts[t], PrimeSievePlain(a, a + block - 1).CountPrimes(a, a + block - 1)) << t;
  }
}

// The plain sieve is the reference above: it holds to trial division too.
TEST(PrimeSievePlain, FollowsTheTrialDivision) {
  PrimeSievePlain sieve(0, 100000);
  for (std::uint64_t n = 0; n <= 100000; ++n) ASSERT_EQ(sieve.IsPrime(n), TrialVerdict(n)) << n;
  EXPECT_EQ(PrimeSievePlain(0, 100000000).CountPrimes(0, 100000000), 5761456u);
  const std::uint64_t low = 1000000000000 - 2000;
  PrimeSievePlain top(low, 999999999999);
  for (std::uint64_t n = low; n <= 999999999999; ++n) {
    ASSERT_EQ(top.IsPrime(n), ExactVerdict(n)) << n;
  }
}

}  // namespace
}  // namespace velk
