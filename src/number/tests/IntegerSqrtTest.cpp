// IntegerSqrt at and beside squares, at the largest number a pass steps, and
// at 2^64 - 1, whose double root rounds up to 2^32.
#include <gtest/gtest.h>

#include <cstdint>

#include "number/IntegerSqrt.h"

namespace velk {
namespace {

TEST(IntegerSqrt, FloorOfTheRoot) {
  struct Case {
    std::uint64_t n, root;
  };
  const Case cases[] = {{0, 0},
                        {1, 1},
                        {3, 1},
                        {4, 2},
                        {399999999999999, 19999999},
                        {400000000000000, 20000000},
                        {400000000000001, 20000000},
                        {9007199254740991, 94906265},
                        {18446744073709551615ULL, 4294967295ULL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(IntegerSqrt(c.n), c.root);
  }
}

}  // namespace
}  // namespace velk
