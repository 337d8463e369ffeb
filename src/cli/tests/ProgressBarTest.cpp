// The progress bar's text: human units, and a line that always fits the
// terminal it is drawn on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "cli/ProgressBar.h"

namespace velk {
namespace {

TEST(ProgressBar, RatesInHumanUnits) {
  struct Case {
    double perSecond;
    const char* text;
  };
  // The unit is picked by the rounded figure: 999949 stays 999.9 k/s, while 999950 would round to
  // 1000.0 k/s and so moves up to 1.0 M/s. T is the largest unit, so 7e15 keeps four digits before
  // the point.
  const Case cases[] = {
      {0, "0 /s"},           {999, "999 /s"},     {1000, "1.0 k/s"},  {12345678, "12.3 M/s"},
      {999949, "999.9 k/s"}, {999950, "1.0 M/s"}, {2.5e9, "2.5 G/s"}, {7e15, "7000.0 T/s"},
      {NAN, "-- /s"},        {INFINITY, "-- /s"}, {-1, "-- /s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.perSecond);
    EXPECT_EQ(FormatRate(c.perSecond), c.text);
  }
}

TEST(ProgressBar, DurationsAsClockTimes) {
  struct Case {
    double seconds;
    const char* text;
  };
  // Seconds are rounded before they are split into fields, so 59.5 gives 1:00 and not 0:60. 4685
  // is 3600 + 18 * 60 + 5, hence 1:18:05; hours run on past 24 without turning into days.
  const Case cases[] = {
      {0, "0:00"},     {9.4, "0:09"},       {59.5, "1:00"},    {247, "4:07"},
      {3599, "59:59"}, {3600, "1:00:00"},   {4685, "1:18:05"}, {360000, "100:00:00"},
      {NAN, "--:--"},  {INFINITY, "--:--"}, {-1, "--:--"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(FormatDuration(c.seconds), c.text);
  }
}

TEST(ProgressBar, FitsEveryWidthWithoutWrapping) {
  // The last column stays free: a terminal wraps a line that fills it.
  for (int columns = 1; columns <= 300; ++columns) {
    // The last position, 2^53 - 1, lies far beyond the range's end of 1e8, so an overshooting
    // share and a 16-digit number must fit too.
    for (double position : {1.0, 5e7, 1e8, 9007199254740991.0}) {
      SCOPED_TRACE(testing::Message() << columns << " columns at " << position);
      const std::string text = FormatProgress(1, 1e8, position, 3.5, columns);
      // At one column the bound is 0, so the text must be empty.
      EXPECT_LE(text.size(), static_cast<std::size_t>(std::max(columns - 1, 0)));
      EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
    }
  }
}

TEST(ProgressBar, ShowsShareRateAndTimeLeft) {
  // Half of 1..100000000 in 4 s: 12.5 M/s, 4 s to go.
  const std::string text = FormatProgress(1, 1e8, 5e7, 4, 100);
  EXPECT_EQ(text.size(), 99u);
  EXPECT_EQ(text.front(), '[');
  EXPECT_NE(text.find(" 50.0%"), std::string::npos) << text;
  EXPECT_NE(text.find("at 50000000"), std::string::npos) << text;
  EXPECT_NE(text.find("12.5 M/s"), std::string::npos) << text;
  EXPECT_NE(text.find("0:04 left"), std::string::npos) << text;
  // The bar is half filled.
  const std::size_t end = text.find(']');
  const auto filled = static_cast<double>(std::count(text.begin(), text.begin() + end, '#'));
  // The bracket at index 0 is no cell, which leaves end - 1 cells; the tolerance allows for
  // filling whole cells only.
  EXPECT_NEAR(filled / static_cast<double>(end - 1), 0.5, 0.05) << text;
}

TEST(ProgressBar, OddRangesGiveNoNonsense) {
  struct Case {
    const char* name;
    double first, last, position, seconds;
    const char* holds;
  };
  // NotYetComplete would round to 100.0%, which is kept for a finished range. EmptyRange has 4 - 5
  // + 1 = 0 numbers and counts as done. In NegativeStart, 0 is the 100th of 200 numbers.
  const Case cases[] = {
      {"NothingDoneYet", 1, 100, 0, 0, "--:-- left"},     {"Done", 1, 100, 100, 1, "100.0%"},
      {"NotYetComplete", 1, 1e15, 1e15 - 2, 1, " 99.9%"}, {"EmptyRange", 5, 4, 5, 1, "100.0%"},
      {"NegativeStart", -99, 100, 0, 1, " 50.0%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = FormatProgress(c.first, c.last, c.position, c.seconds, 120);
    EXPECT_NE(text.find(c.holds), std::string::npos) << text;
    EXPECT_EQ(text.find("nan"), std::string::npos) << text;
    EXPECT_EQ(text.find("inf"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace velk
