// Where a fresh pass starts: an even start is raised by one, an odd one
// stays, also above 10^15 where the quotient's 15-digit rounding would take
// odd starts for even.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "scan/tests/ScanTestSupport.h"

namespace velk {
namespace {

struct StartCase {
  const char* name;
  const char* from;
  double start;  // StartValue after PD
};

void PrintTo(const StartCase& c, std::ostream* os) {
  *os << c.name;
}

class PassStartTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(PassStartTest, EvenStartsAreRaisedByOne) {
  const StartCase& c = GetParam();
  testing::TempFolder folder;
  testing::ScanRun run(c.from, "-1e300", folder.Path(), false);
  ASSERT_EQ(run.Pass(ScanPath::kFast).end, PassResult::End::kFinished);
  EXPECT_EQ(AsDouble(run.state.StartValue), c.start);
}

const StartCase kStartCases[] = {
    {"Even", "4", 5},
    {"Odd", "7", 7},
    {"NegativeOdd", "-3", -3},
    {"NoNumber", "abc", 1},
    {"NonIntegral", "2.5", 2.5},
    {"OddAbove1e15", "1000000000000001", 1000000000000001.0},
    {"EvenAbove1e15", "1000000000000002", 1000000000000003.0},
    {"OddNear2To53", "9007199254740991", 9007199254740991.0},
    {"EvenNear2To53", "9007199254740990", 9007199254740991.0},
};

INSTANTIATE_TEST_SUITE_P(Starts, PassStartTest, ::testing::ValuesIn(kStartCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An odd start just after a square above 10^15 opens the interval at that
// square (31622800^2); raised by one, the pass would find LastSquare still
// 0 at the next square and lose the interval's line.
TEST(PassStart, OddStartAfterALargeSquareOpensItsInterval) {
  for (ScanPath path : {ScanPath::kFast, ScanPath::kPlain}) {
    SCOPED_TRACE(path == ScanPath::kFast ? "fast path" : "plain path");
    testing::TempFolder folder;
    testing::ScanRun run("1000001479840001", "1000001479840003", folder.Path(), false);
    ASSERT_EQ(run.Pass(path).end, PassResult::End::kFinished);
    EXPECT_EQ(AsDouble(run.state.StartValue), 1000001479840001.0);
    EXPECT_EQ(run.state.LastSquare.ToString(), Number::Double(1000001479840000.0).ToString());
  }
}

// The whole interval from that start: one line, the one the undisturbed
// literal step gives (about 63 million numbers through the randomised test).
TEST(PassStart, OddStartAfterALargeSquareReportsItsInterval) {
  testing::TempFolder folder;
  testing::ScanRun run("1000001479840001", "1000001543085601", folder.Path(), false, 4096);
  ASSERT_EQ(run.Pass(ScanPath::kFast).end, PassResult::End::kFinished);
  const std::vector<std::string> want = {
      "1000001543085601 , 63245601 , 1830727 , 2.89 , 1778130 , 2.81 , 52597"};
  EXPECT_EQ(run.window.Lines(), want);
}

}  // namespace
}  // namespace velk
