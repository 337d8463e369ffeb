// StrongTrial64 (Montgomery form, lazy reduction, one power and its
// squarings, four chains side by side) against the strong trial written out
// with 128-bit remainders, on seeded odd n up to 2^62 - 1.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "primality/StrongTrial64.h"
#include "testing/PrimeOracles.h"

namespace velk {
namespace {

using testing::PassesStrongTrial;
using testing::StrongLiarRich;

struct ModulusClass {
  const char* name;
  std::vector<std::uint64_t> moduli;
};

std::vector<ModulusClass> ModulusClasses() {
  std::mt19937_64 rng(6201);
  auto odd = [&](std::uint64_t lo, std::uint64_t hi, int count) {
    std::vector<std::uint64_t> v;
    for (int i = 0; i < count; ++i) v.push_back((lo + rng() % (hi - lo)) | 1);
    return v;
  };
  std::vector<std::uint64_t> primes;
  for (std::uint64_t n = 1000000000001; primes.size() < 40; n += 2) {
    if (testing::IsPrimeByFixedBases(n)) primes.push_back(n);
  }
  for (std::uint64_t n = (std::uint64_t{1} << 62) - 1; primes.size() < 80; n -= 2) {
    if (testing::IsPrimeByFixedBases(n)) primes.push_back(n);
  }
  std::vector<std::uint64_t> small;
  for (std::uint64_t n = 3; n < 400; n += 2) small.push_back(n);
  return {
      {"SmallOdd", small},
      {"SeededBelowTwoToThe53", odd(1000000000000, std::uint64_t{1} << 53, 400)},
      {"SeededUpToTwoToThe62", odd(std::uint64_t{1} << 53, std::uint64_t{1} << 62, 400)},
      {"Primes", primes},
      {"LiarRichNearTenToTwelve", StrongLiarRich(707107, 20)},
      {"LiarRichNearTwoToThe53", StrongLiarRich(67000000, 10)},
      {"Carmichael", {1042789205881, 1201586232601, 1396066334401, 8876780691970969}},
      {"StrongPseudoprimes",
       {3215031751, 2152302898747, 3474749660383, 341550071728321, 3825123056546413051}},
  };
}

TEST(StrongTrial64, MatchesTheTrialWrittenOutOnSeededBases) {
  std::mt19937_64 rng(62);
  for (const ModulusClass& c : ModulusClasses()) {
    SCOPED_TRACE(c.name);
    int passes = 0;
    for (const std::uint64_t n : c.moduli) {
      const StrongTrial64 trial(n);
      // 1 and n - 1 always pass; the rest at random.
      std::vector<std::uint64_t> bases = {1, n - 1, 2};
      for (int i = 0; i < 12; ++i) bases.push_back(1 + rng() % (n - 1));
      for (const std::uint64_t a : bases) {
        const bool want = PassesStrongTrial(n, a);
        ASSERT_EQ(trial.Passes(a), want) << "n " << n << " a " << a;
        passes += want ? 1 : 0;
      }
    }
    EXPECT_GT(passes, 0);
  }
}

TEST(StrongTrial64, FourChainsSideBySideFindTheFirstFailingBase) {
  std::mt19937_64 rng(4);
  for (const ModulusClass& c : ModulusClasses()) {
    SCOPED_TRACE(c.name);
    std::array<int, StrongTrial64::kLanes + 1> seen{};
    for (const std::uint64_t n : c.moduli) {
      const StrongTrial64 trial(n);
      for (int round = 0; round < 6; ++round) {
        std::array<std::uint64_t, StrongTrial64::kLanes> bases{};
        std::size_t want = StrongTrial64::kLanes;
        for (std::size_t l = 0; l < bases.size(); ++l) {
          // Mostly bases that pass (1, n - 1), so that later lanes decide too.
          const std::uint64_t pick = rng() % 4;
          bases[l] = pick == 0 ? 1 : pick == 1 ? n - 1 : 1 + rng() % (n - 1);
          if (want == StrongTrial64::kLanes && !PassesStrongTrial(n, bases[l])) want = l;
        }
        const std::size_t got = trial.FirstFailure(bases);
        ASSERT_EQ(got, want) << "n " << n;
        ++seen[got];
      }
    }
    if (std::string(c.name) == "SeededBelowTwoToThe53") {
      for (std::size_t l = 0; l < seen.size(); ++l) EXPECT_GT(seen[l], 0) << "lane " << l;
    }
  }
}

// Trial 1 of several numbers at once: each lane against the trial written
// out, for every lane count, the numbers of a run drawn from all classes
// (so of different lengths of d, and passing or not).
TEST(StrongTrial64, NumbersSideBySidePassAsEachAlone) {
  std::mt19937_64 rng(8);
  std::vector<std::uint64_t> all;
  for (const ModulusClass& c : ModulusClasses())
    all.insert(all.end(), c.moduli.begin(), c.moduli.end());
  int passes = 0;
  for (int round = 0; round < 400; ++round) {
    const std::size_t count = 1 + static_cast<std::size_t>(round) % StrongTrial64::kRunLanes;
    std::vector<StrongTrial64> trials;
    std::vector<std::uint64_t> bases;
    for (std::size_t l = 0; l < count; ++l) {
      const std::uint64_t n = all[rng() % all.size()];
      trials.emplace_back(n);
      const std::uint64_t pick = rng() % 3;
      bases.push_back(pick == 0 ? n - 1 : 1 + rng() % (n - 1));
    }
    bool passed[StrongTrial64::kRunLanes] = {};
    StrongTrial64::PassesSideBySide(trials.data(), bases.data(), count, passed);
    for (std::size_t l = 0; l < count; ++l) {
      const bool want = PassesStrongTrial(trials[l].N(), bases[l]);
      ASSERT_EQ(passed[l], want) << "n " << trials[l].N() << " a " << bases[l] << " lane " << l;
      passes += want ? 1 : 0;
    }
  }
  EXPECT_GT(passes, 100);
}

TEST(StrongTrial64, SplitsNMinusOne) {
  struct Case {
    const char* name;
    std::uint64_t n;
    std::uint64_t d;
    int s;
  };
  const Case cases[] = {
      {"Three", 3, 1, 1},
      {"TenToTwelvePlus39", 1000000000039, 500000000019, 1},
      {"SixtyFourDividesNMinusOne", 1000000000193, 15625000003, 6},
      {"TwoToThe61PlusOne", (std::uint64_t{1} << 61) + 1, 1, 61},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StrongTrial64 trial(c.n);
    EXPECT_EQ(trial.N(), c.n);
    EXPECT_EQ(trial.D(), c.d);
    EXPECT_EQ(trial.S(), c.s);
  }
}

}  // namespace
}  // namespace velk
