// velk-scan's output formats: column texts as JSON/CSV numbers, and whole
// lines in each format. (A ctest test reads the real output back with
// Python's csv and json modules.)
#include <gtest/gtest.h>

#include <string>

#include "cli/ReportPrinter.h"

namespace velk {
namespace {

TEST(NumberLiteral, Table) {
  struct Case {
    const char* column;
    const char* literal;  // nullptr: no number
  };
  const Case cases[] = {
      {"0", "0"},         {"66.67", "66.67"},
      {"40.", "40"},      {".5", "0.5"},
      {".", "0"},         {"-7", "-7"},
      {"-.25", "-0.25"},  {"16.25", "16.25"},
      {"1E+15", "1E+15"}, {"1.0000000000000002E+16", "1.0000000000000002E+16"},
      {"2E-05", "2E-05"}, {"", nullptr},
      {"-", nullptr},     {"-.", nullptr},
      {"E5", nullptr},    {"1E", nullptr},
      {"1E+", nullptr},   {"1..2", nullptr},
      {"abc", nullptr},   {"1 2", nullptr},
      {"inf", nullptr},   {"+1", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    const std::optional<std::string> got = NumberLiteral(c.column);
    if (c.literal == nullptr) {
      EXPECT_FALSE(got.has_value()) << *got;
    } else {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(*got, c.literal);
    }
  }
}

TEST(OutputFormats, OneLineInEach) {
  const std::string line = "9 , 5 , 2 , 40. , 1 , . , 1";
  EXPECT_EQ(FormatOutputLine(line, OutputFormat::kText), line);
  EXPECT_EQ(FormatOutputLine(line, OutputFormat::kCsv), "9,5,2,40,1,0,1");
  EXPECT_EQ(FormatOutputLine(line, OutputFormat::kJsonLines),
            "{\"perfect_square\":9,\"interval_count\":5,\"prime_count\":2,\"prime_ratio\":40,"
            "\"log_count\":1,\"log_ratio\":0,\"difference\":1}");
  EXPECT_EQ(OutputHeader(OutputFormat::kCsv),
            "Perfect Square,Interval Count,Prime Count,Prime Ratio,Log Count,Log Ratio,Difference");
  EXPECT_EQ(OutputHeader(OutputFormat::kText), "");
  EXPECT_EQ(OutputHeader(OutputFormat::kJsonLines), "");
}

TEST(OutputFormats, ColumnsThatHoldNoNumberBecomeEmptyOrNull) {
  const std::string line = "9 , x , 2 , 40. , 1 , , 1";
  EXPECT_EQ(FormatOutputLine(line, OutputFormat::kCsv), "9,,2,40,1,,1");
  EXPECT_EQ(FormatOutputLine(line, OutputFormat::kJsonLines),
            "{\"perfect_square\":9,\"interval_count\":null,\"prime_count\":2,\"prime_ratio\":40,"
            "\"log_count\":1,\"log_ratio\":null,\"difference\":1}");
  // Not seven columns: every field empty, the row keeps its shape.
  EXPECT_EQ(FormatOutputLine("1 , 2", OutputFormat::kCsv), ",,,,,,");
}

}  // namespace
}  // namespace velk
