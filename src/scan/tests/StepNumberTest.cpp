// One step at a time: what each kind of number does to the state, the lines
// and the repaint, failures included.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "scan/StepNumber.h"
#include "scan/tests/ScanTestSupport.h"

namespace velk {
namespace {

struct StepCase {
  const char* name;
  Number lastSquare;
  Number primeCount;
  double value;
  bool save;  // saving on with no file open: the write fails
  StepOutcome outcome;
  const char* line;  // "" for no line
  Number lastSquareAfter;
  Number primeCountAfter;
  bool completes;  // the repaint happens
};

void PrintTo(const StepCase& c, std::ostream* os) {
  *os << c.name;
}

class StepNumberTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(StepNumberTest, ChangesWhatTheStepShouldAndNothingElse) {
  const StepCase& c = GetParam();
  ScanState state;
  state.LastSquare = c.lastSquare;
  state.PrimeCount = c.primeCount;
  state.SaveToFile = c.save;
  state.StatusTail = "before";
  testing::StepRig rig(state);
  testing::ListSink& window = rig.sink;
  window.AppendLine("a");
  window.AppendLine("b");

  rig.out.SetCurrent(c.value, state.StatusTail, state.StatusVersion);  // as a pass does
  EXPECT_EQ(StepNumber(state, rig.out, c.value), c.outcome);
  rig.HandOver();
  EXPECT_EQ(state.LastSquare.ToString(), c.lastSquareAfter.ToString());
  EXPECT_EQ(state.PrimeCount.ToString(), c.primeCountAfter.ToString());
  const std::string line = c.line;
  if (line.empty()) {
    EXPECT_EQ(window.ListCount(), 2);
    EXPECT_EQ(state.StatusTail, "before");
  } else {
    ASSERT_EQ(window.ListCount(), 3);
    EXPECT_EQ(window.Lines().back(), line);
  }
  EXPECT_EQ(window.TakeRepaint(), c.completes);
  // A new line is the newest, selected; a step without one selects nothing.
  const std::vector<int> selected =
      line.empty() ? std::vector<int>{} : std::vector<int>{window.ListCount() - 1};
  EXPECT_EQ(window.SelectedPositions(), selected);
}

const Number kDecimalZero = Number::Dec(Decimal());
Number D(double v) {
  return Number::Double(v);
}
Number I(std::int16_t v) {
  return Number::Int16(v);
}

const StepCase kCases[] = {
    {"Negative", D(9), I(2), -5, false, StepOutcome::kAbandoned, "", D(9), I(2), false},
    {"NegativeEven", D(9), I(2), -4, false, StepOutcome::kAbandoned, "", D(9), I(2), false},
    {"FractionBelowOne", D(0), I(0), 0.5, false, StepOutcome::kAbandoned, "", D(0), I(0), false},
    {"FractionCountsAsPrime", D(1), I(0), 2.5, false, StepOutcome::kDone, "", D(1), I(1), true},
    {"FirstSquareOfAFreshStart", kDecimalZero, I(2), 16, false, StepOutcome::kAbandoned, "",
     kDecimalZero, I(2), false},
    {"NumberAfterASquare", kDecimalZero, I(2), 17, false, StepOutcome::kDone, "", D(16), I(1),
     true},
    {"SquareCloses", D(9), I(2), 16, false, StepOutcome::kDone,
     "16 , 7 , 2 , 28.57 , 1 , 14.29 , 1", D(16), I(0), true},
    {"OneIsASquareAndPrime", kDecimalZero, I(0), 1, false, StepOutcome::kDone,
     "1 , 1 , 0 , . , 0 , . , 0", D(1), I(1), true},
    {"ZeroIsASquareOfLengthZero", kDecimalZero, I(0), 0, false, StepOutcome::kDone, "", D(0), I(0),
     true},
    {"Composite", D(16), I(1), 21, false, StepOutcome::kDone, "", D(16), I(1), true},
    {"CountWidens", D(16), I(32767), 19, false, StepOutcome::kDone, "", D(16), Number::Int32(32768),
     true},
    {"WriteWithNoFileFails", D(9), I(2), 16, true, StepOutcome::kWriteFailed, "", D(9), I(2),
     false},
    {"NoWriteNoFailure", D(16), I(0), 23, true, StepOutcome::kDone, "", D(16), I(1), true},
};

INSTANTIATE_TEST_SUITE_P(Steps, StepNumberTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velk
