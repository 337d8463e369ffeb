// RedrawPacing on a made-up clock: when the chart may redraw during a pass,
// and what it learns from the redraws and paints it is told about.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>

#include "chart/RedrawPacing.h"

namespace velk {
namespace {

using std::chrono::milliseconds;
using Clock = RedrawPacing::Clock;

struct DueCase {
  std::string name;
  bool running;
  milliseconds since;
  milliseconds cost;
  bool due;
};

// Test names and messages show the case's name, not its bytes.
void PrintTo(const DueCase& c, std::ostream* os) {
  *os << c.name;
}

class RefreshDueTest : public ::testing::TestWithParam<DueCase> {};

TEST_P(RefreshDueTest, KeepsTheChartsShare) {
  const DueCase& c = GetParam();
  EXPECT_EQ(RedrawPacing::RefreshDue(c.running, c.since, c.cost), c.due);
}

INSTANTIATE_TEST_SUITE_P(
    Rule, RefreshDueTest,
    ::testing::Values(DueCase{"IdleAtOnce", false, milliseconds(0), milliseconds(500), true},
                      DueCase{"RunningCheapRedraw", true, milliseconds(300), milliseconds(5), true},
                      DueCase{"RunningCostlyRedrawWaits", true, milliseconds(300),
                              milliseconds(100), false},
                      DueCase{"RunningCostlyRedrawAfterItsShare", true, milliseconds(2500),
                              milliseconds(100), true}),
    [](const ::testing::TestParamInfo<DueCase>& info) { return info.param.name; });

// A fixed point in time well away from the clock's epoch.
const Clock::time_point kT0 = Clock::time_point(std::chrono::hours(100));

TEST(RedrawPacingTest, IdleIsAlwaysDue) {
  RedrawPacing pacing;
  pacing.Redrawn(kT0, milliseconds(900), 100000);
  EXPECT_TRUE(pacing.Due(kT0, false, 100000));
}

TEST(RedrawPacingTest, ShareCountsFromTheStartOfThePass) {
  // The last redraw was long ago, but the pass has only just begun: a costly
  // redraw waits until its share of the pass has passed.
  RedrawPacing pacing;
  pacing.Redrawn(kT0, milliseconds(40), 1000);
  const Clock::time_point passStart = kT0 + std::chrono::seconds(60);
  EXPECT_FALSE(pacing.Due(passStart, true, 1000));
  EXPECT_FALSE(pacing.Due(passStart + milliseconds(999), true, 1000));
  EXPECT_TRUE(pacing.Due(passStart + milliseconds(1000), true, 1000));
  // A new pass counts again from its own start.
  EXPECT_TRUE(pacing.Due(passStart + milliseconds(1100), false, 1000));
  const Clock::time_point next = passStart + std::chrono::seconds(10);
  EXPECT_FALSE(pacing.Due(next, true, 1000));
}

TEST(RedrawPacingTest, LearnsThePointCostFromLargeRedrawsOnly) {
  RedrawPacing pacing;
  EXPECT_DOUBLE_EQ(pacing.NanosPerPoint(), RedrawPacing::kFirstGuessNanos);
  pacing.Redrawn(kT0, milliseconds(5), RedrawPacing::kLearnFrom - 1);  // too few points
  EXPECT_DOUBLE_EQ(pacing.NanosPerPoint(), RedrawPacing::kFirstGuessNanos);
  pacing.Redrawn(kT0, milliseconds(1), 1000);
  EXPECT_DOUBLE_EQ(pacing.NanosPerPoint(), 1000.0);
  // The paints after a redraw belong to its cost.
  pacing.Painted(milliseconds(3), 1000);
  EXPECT_EQ(pacing.LastCost(), milliseconds(4));
  EXPECT_DOUBLE_EQ(pacing.NanosPerPoint(), 4000.0);
}

TEST(RedrawPacingTest, ExpectedCostOfMorePointsDelaysTheRedraw) {
  // The last redraw was cheap (1 ms for 1000 points), but ten times the
  // points are expected to cost ten times as much: 10 ms, so 250 ms of share.
  RedrawPacing pacing;
  pacing.Redrawn(kT0, milliseconds(1), 1000);
  EXPECT_FALSE(pacing.Due(kT0 + milliseconds(1), true, 1000));
  const Clock::time_point start = kT0 + milliseconds(1);  // the pass was seen here
  EXPECT_TRUE(pacing.Due(start + milliseconds(30), true, 1000));
  EXPECT_FALSE(pacing.Due(start + milliseconds(200), true, 10000));
  EXPECT_TRUE(pacing.Due(start + milliseconds(251), true, 10000));
}

}  // namespace
}  // namespace velk
