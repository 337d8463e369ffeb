// The one 128-by-64 division against Boost.Multiprecision: both paths of
// DivU128ByU64 (quotient within 64 bits or not) at their edges and on
// seeded random operands.
#include <gtest/gtest.h>

#include <boost/multiprecision/cpp_int.hpp>
#include <cstdint>
#include <random>
#include <string>
#include <utility>

#include "number/Div128By64.h"

namespace velk {
namespace {

using boost::multiprecision::cpp_int;
using u64 = std::uint64_t;
using u128 = unsigned __int128;

cpp_int Big(u128 v) {
  return (cpp_int(static_cast<u64>(v >> 64)) << 64) + static_cast<u64>(v);
}

// A 128-bit value as its two words, high first, for comparisons and traces.
std::pair<u64, u64> Words(const cpp_int& v) {
  const cpp_int mask = (cpp_int(1) << 64) - 1;
  return {static_cast<u64>(v >> 64), static_cast<u64>(v & mask)};
}

void ExpectQuotient(u128 n, u64 d) {
  SCOPED_TRACE(std::to_string(static_cast<u64>(n >> 64)) + ":" +
               std::to_string(static_cast<u64>(n)) + " / " + std::to_string(d));
  u64 rem = ~u64{0};
  const u128 q = DivU128ByU64(n, d, &rem);
  EXPECT_EQ(Words(Big(q)), Words(Big(n) / d));
  EXPECT_EQ(rem, Words(Big(n) % d).second);
}

TEST(Div128By64, EdgesOfBothPaths) {
  const u64 max = ~u64{0};
  const u128 all = ~u128{0};
  struct Case {
    u128 n;
    u64 d;
  };
  const Case cases[] = {
      {0, 1},
      {all, 1},                            // the widest quotient
      {all, max},                          // high word equal to the divisor
      {(u128{max - 1} << 64) | max, max},  // high word just below: one division
      {u128{1} << 64, 2},                  // high word 1, divisor 2
      {(u128{5} << 64) | 7, 5},            // high word equal to a small divisor
      {(u128{4} << 64) | max, 5},          // just below it
      {u128{10000000000000000000ULL} * 10000000000000000000ULL, 10000000000000000000ULL},
      {max, 10},
      {12345, max},
  };
  for (const Case& c : cases) ExpectQuotient(c.n, c.d);
  u64 rem = 0;
  EXPECT_EQ(Div128By64(max - 1, max, max, &rem), max);
  EXPECT_EQ(rem, max - 1);
}

TEST(Div128By64, SeededRandomOperands) {
  std::mt19937_64 rng(12864);
  for (int i = 0; i < 20000; ++i) {
    const int shape = i % 4;
    const u64 hi = shape == 0 ? 0 : rng() >> (rng() % 64);
    const u128 n = (u128{hi} << 64) | rng();
    u64 d = rng() >> (rng() % 64);
    if (shape == 3) d = hi + 1 + (rng() % 1000);  // the one-division path with a large high word
    if (d == 0) d = 1;
    ExpectQuotient(n, d);
    if (::testing::Test::HasFailure()) return;
  }
}

}  // namespace
}  // namespace velk
