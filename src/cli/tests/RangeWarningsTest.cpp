// velk-scan's range warnings.
#include <gtest/gtest.h>

#include <string>

#include "cli/RangeWarnings.h"
#include "scan/PD.h"
#include "scan/ScanState.h"
#include "testing/ListSink.h"

namespace velk {
namespace {

TEST(RangeWarnings, Table) {
  struct Case {
    const char* name;
    const char* from;
    const char* to;
    std::vector<std::string> holds;  // one part of each warning, in order
  };
  const Case cases[] = {
      {"Defaults", "1", "100000000", {}},
      {"OneNumber", "3", "3", {}},
      // 4 is even: the pass starts at 5, past the end.
      {"EvenStartPastTheEnd", "4", "4", {"first number, 5, lies beyond the last, 4"}},
      {"EndBelowStart", "10", "3", {"empty"}},
      // The quotient's 15-digit rounding takes this start for even: the
      // pass starts at 100000000000001.5, past the end (both shown in 15
      // digits, as the window shows numbers).
      {"FractionalStartNear1e14",
       "100000000000000.5",
       "100000000000001.2",
       {"first number, 100000000000002, lies beyond the last, 100000000000001"}},
      {"NegativeRange", "-9", "-3", {"-9 to -3, none of them above 0"}},
      {"FromZero", "0", "100", {}},  // the pass starts at 1
      {"PlusSign", "+1", "+100", {}},
      {"WholeWithAPoint", "1.", "1e3", {}},
      {"FractionalLast",
       "2",
       "99.5",
       {"the last number, 99.5, is not whole: the pass steps 3 to 99"}},
      // The start shown with every digit, not in the window's 15.
      {"FractionalStartNear1e14Kept",
       "100000000000000.5",
       "100000000000003",
       {"the pass steps 100000000000001.5 to 100000000000002.5, none of them a whole number"}},
      {"BeyondTheCounter", "1.5", "9007199254740992", {}},
      // The pass refuses these itself.
      {"BeyondTheDoubleRange", "1", "1e400", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> got = RangeWarnings(c.from, c.to);
    ASSERT_EQ(got.size(), c.holds.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_NE(got[i].find(c.holds[i]), std::string::npos) << got[i];
    }
  }
}

// The warning of an empty range is given exactly when the pass steps no
// number: both read the start as the pass raises it.
TEST(RangeWarnings, EmptyExactlyWhenThePassStepsNothing) {
  const std::pair<const char*, const char*> ranges[] = {
      {"4", "4"},
      {"3", "3"},
      {"2.5", "2.7"},
      {"1.5", "2"},
      {"-4", "-4"},
      {"-3.5", "-3.4"},
      {"100000000000000.5", "100000000000001.2"},
      {"100000000000000.5", "100000000000001.5"},
      {"100000000000000.25", "100000000000000.3"},
      {"1000000000000000", "1000000000000000"},
      {"1000000000000001", "1000000000000001"},
      {"&h10", "16"},
      {"x", "0"},
  };
  for (const auto& [from, to] : ranges) {
    SCOPED_TRACE(std::string(from) + " to " + to);
    bool warnsEmpty = false;
    for (const std::string& warning : RangeWarnings(from, to)) {
      if (warning.find("the range is empty") != std::string::npos) warnsEmpty = true;
    }
    ScanState state;
    testing::ListSink window;
    PassRequest request;
    request.fromText = from;
    request.toText = to;
    request.path = ScanPath::kPlain;
    request.reportEvery = 1;  // every number stepped reports
    PassControl control;
    ASSERT_EQ(PD(state, request, window, control).end, PassResult::End::kFinished);
    EXPECT_EQ(warnsEmpty, window.ProcessEventsCount() == 0);
  }
}

}  // namespace
}  // namespace velk
