// The trial base in machine integers against the literal formula in the
// number model (decimal product with the 7-digit single, Floor, the double
// square and its 15-digit comparison), on seeded draws of n, d and the bits.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <random>
#include <string>

#include "number/Decimal.h"
#include "number/Number.h"
#include "primality/ProbableBase.h"

namespace velk {
namespace {

struct Draw {
  std::uint64_t n;
  std::uint64_t d;
  std::uint32_t bits;
};

// The odd part of n - 1 (n - 1 itself for even n), as the test uses it.
std::uint64_t OddPart(std::uint64_t n) {
  const std::uint64_t m = n - 1;
  return m >> std::countr_zero(m);
}

std::uint64_t LiteralBase(const Draw& draw, bool* squared = nullptr) {
  const Number a = ProbableBasePlain(Decimal::FromParts(draw.n, 0, false),
                                     Decimal::FromParts(draw.d, 0, false), draw.bits);
  if (squared != nullptr) *squared = a.kind() == Number::Kind::kDouble;
  std::uint64_t v = 0;
  EXPECT_TRUE(AsDecimal(a).TryToUint64(&v)) << AsDecimal(a).ToString();
  return v;
}

// Bits whose single lies exactly halfway between two 7-digit decimals:
// bits * 10^e = 2^23 mod 2^24 for the e that gives 7 digits.
std::vector<std::uint32_t> SevenDigitTies() {
  std::vector<std::uint32_t> ties;
  for (int e = 7; e <= 14; ++e) {
    const std::uint64_t step = std::uint64_t{1} << (23 - e);
    for (std::uint64_t b = step; b < kProbableBitsLimit; b += 2 * step) {
      std::uint64_t scaled = b;
      for (int i = 0; i < e; ++i) scaled *= 10;
      const bool sevenDigits =
          scaled >= (std::uint64_t{1000000} << 24) && scaled < (std::uint64_t{10000000} << 24);
      if (sevenDigits && (scaled & 0xFFFFFF) == 0x800000) {
        ties.push_back(static_cast<std::uint32_t>(b));
      }
    }
  }
  return ties;
}

struct DrawClass {
  const char* name;
  int count;
  std::function<Draw(std::mt19937_64&)> draw;
};

TEST(ProbableBase, SameValueAsTheLiteralFormula) {
  const std::vector<std::uint32_t> ties = SevenDigitTies();
  ASSERT_GT(ties.size(), 10u);
  constexpr std::uint64_t kTop = kProbableBaseLimit;
  auto bits24 = [](std::mt19937_64& r) { return static_cast<std::uint32_t>(r() >> 40); };
  auto below = [](std::mt19937_64& r, std::uint64_t lo, std::uint64_t hi) {
    return lo + r() % (hi - lo);
  };
  const DrawClass classes[] = {
      {"LogUniformN", 40000,
       [&](std::mt19937_64& r) {
         const int width = 2 + static_cast<int>(r() % 52);
         const std::uint64_t n =
             below(r, std::uint64_t{1} << (width - 1), std::uint64_t{1} << width);
         return Draw{n, OddPart(n), bits24(r)};
       }},
      {"OddFromTenToTwelve", 40000,
       [&](std::mt19937_64& r) {
         const std::uint64_t n = below(r, 1000000000000, kTop) | 1;
         return Draw{n, OddPart(n), bits24(r)};
       }},
      {"SmallBits", 20000,
       [&](std::mt19937_64& r) {
         const std::uint64_t n = below(r, 2, kTop);
         return Draw{n, OddPart(n), static_cast<std::uint32_t>(r() % 5000)};
       }},
      {"SevenDigitTies", 20000,
       [&](std::mt19937_64& r) {
         const std::uint64_t n = below(r, 2, kTop);
         return Draw{n, OddPart(n), ties[r() % ties.size()]};
       }},
      {"ExtremeBits", 4000,
       [&](std::mt19937_64& r) {
         const std::uint64_t n = below(r, 2, kTop);
         const std::uint32_t pick[] = {0,
                                       1,
                                       2,
                                       kProbableBitsLimit - 1,
                                       kProbableBitsLimit - 2,
                                       kProbableBitsLimit / 10,
                                       kProbableBitsLimit / 10 + 1};
         return Draw{n, OddPart(n), pick[r() % 7]};
       }},
      {"AroundTwoToThe31", 4000,
       [&](std::mt19937_64& r) {
         const std::uint64_t n = (std::uint64_t{1} << 31) - 3 + r() % 7;
         return Draw{n, OddPart(n), bits24(r)};
       }},
      {"LargestN", 4000,
       [&](std::mt19937_64& r) {
         const std::uint64_t n = kTop - 1 - r() % 1000;
         return Draw{n, OddPart(n), bits24(r)};
       }},
      // A base of 16-digit square needs d above 10^15, more than the odd
      // part of n - 1 can be for bases that small: any d up to 2^53 - 3.
      {"SixteenDigitSquares", 20000,
       [&](std::mt19937_64& r) {
         const std::uint64_t n = below(r, 530000000000000, 1590000000000000);
         return Draw{n, below(r, 1000000000000000, kTop - 2),
                     static_cast<std::uint32_t>(1 + r() % 3)};
       }},
      {"AnyDBelowN", 20000,
       [&](std::mt19937_64& r) {
         const std::uint64_t n = below(r, 3, kTop);
         return Draw{n, below(r, 1, n), bits24(r)};
       }},
  };
  std::mt19937_64 rng(53);
  int sixteenDigitSquaresTaken = 0;
  for (const DrawClass& c : classes) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < c.count; ++i) {
      const Draw draw = c.draw(rng);
      bool squared = false;
      const std::uint64_t want = LiteralBase(draw, &squared);
      ASSERT_EQ(ProbableBase(draw.n, draw.d, draw.bits), want)
          << "n " << draw.n << " d " << draw.d << " bits " << draw.bits;
      ASSERT_GE(want, 1u);
      if (draw.d < draw.n) {
        ASSERT_LT(want, draw.n);
      }
      if (squared && want >= 1000000000000000) ++sixteenDigitSquaresTaken;
    }
  }
  // The rounding of 16-digit squares was met, not only skipped.
  EXPECT_GT(sixteenDigitSquaresTaken, 100);
}

TEST(ProbableBase, ExactCases) {
  struct Case {
    const char* name;
    Draw draw;
    std::uint64_t base;
  };
  const Case cases[] = {
      {"ZeroBitsGiveOne", {1000000000039, 500000000019, 0}, 1},
      {"TwoHasOnlyBaseOne", {2, 1, kProbableBitsLimit - 1}, 1},
      // r = 0.5 exactly: 0.5 * (n - 1) + 1.
      {"HalfOfNMinusOne", {2000001, 1, kProbableBitsLimit / 2}, 1000001},
      // The largest single rounds to 0.9999999, so the base stays below n.
      {"LargestSingle", {10000001, 1, kProbableBitsLimit - 1}, 9999999 + 1},
      // r = 2^-24 = 5.960464e-8 at 7 digits; n - 1 = 10^8: 5.960464 + 1, then
      // squared (below d) for n > 2^31 only.
      {"SmallestSingleNoSquare", {100000001, 3125001, 1}, 6},
      {"SmallestSingleSquared", {100000000001, 3125000001, 1}, 5961 * 5961},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LiteralBase(c.draw), c.base);
    EXPECT_EQ(ProbableBase(c.draw.n, c.draw.d, c.draw.bits), c.base);
  }
}

}  // namespace
}  // namespace velk
