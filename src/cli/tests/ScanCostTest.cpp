// ScanCost: the cost up to n is the integral of a positive per-number cost
// that only the zones' meeting point (10^12) makes jump, and NumberAt is
// its inverse. A plan cuts pieces of equal cost through both, so a slip in
// either leaves the pieces' true costs unequal. The checks hold for any
// table of that shape: they read no figure of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "cli/ScanCost.h"
#include "number/NumberLimits.h"

namespace velk {
namespace {

constexpr auto kTwoTo53 = static_cast<double>(kExactIntegerLimit);

// Numbers from 1 to 2^53, `perDecade` to each factor of ten, and the
// meeting point of the zones.
std::vector<double> Spread(int perDecade) {
  std::vector<double> points;
  for (double x = 1; x < kTwoTo53; x *= std::pow(10.0, 1.0 / perDecade)) points.push_back(x);
  points.push_back(kProbableFrom);
  points.push_back(kTwoTo53);
  std::sort(points.begin(), points.end());
  return points;
}

TEST(ScanCost, NothingBeforeTheFirstNumber) {
  EXPECT_EQ(ScanCost::UpTo(0), 0);
  EXPECT_EQ(ScanCost::UpTo(-1e6), 0);
  EXPECT_EQ(ScanCost::NumberAt(0), 0);
  EXPECT_GT(ScanCost::UpTo(1), 0);
}

// NumberAt(UpTo(n)) gives n back, in every segment of the table and at
// its ends: a slip in the quadratic's root or in a segment's starting cost
// moves the cut.
TEST(ScanCost, NumberAtInvertsUpTo) {
  for (const double n : Spread(50)) {
    SCOPED_TRACE(n);
    const double cost = ScanCost::UpTo(n);
    EXPECT_NEAR(ScanCost::NumberAt(cost), n, n * 1e-9 + 1e-6);
    EXPECT_NEAR(ScanCost::UpTo(ScanCost::NumberAt(cost)), cost, cost * 1e-9);
  }
}

// The cost per number, taken from UpTo between neighbouring points, is
// positive and changes by little from one to the next, but at 10^12: a
// segment's cost counted twice, left out or taken from the wrong point
// shows as a jump in UpTo, so as a spike in the cost per number around it.
TEST(ScanCost, CostPerNumberIsPositiveAndSmoothButAtTheZones) {
  const std::vector<double> points = Spread(400);
  std::vector<double> perNumber;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const double a = points[i];
    const double b = points[i + 1];
    perNumber.push_back((ScanCost::UpTo(b) - ScanCost::UpTo(a)) / (b - a));
    ASSERT_GT(perNumber.back(), 0) << "from " << a << " to " << b;
  }
  for (std::size_t i = 0; i + 1 < perNumber.size(); ++i) {
    // The stretch before 10^12 and the one from there are of two zones.
    if ((points[i] < kProbableFrom) != (points[i + 1] < kProbableFrom)) continue;
    EXPECT_NEAR(perNumber[i + 1] / perNumber[i], 1, 0.02) << "at " << points[i + 1];
  }
}

}  // namespace
}  // namespace velk
