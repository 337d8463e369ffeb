// velk-scan's output formats: whole lines in each format. (The records
// themselves are ReportRecord's, tested with it; ctest tests read the real
// output back with Python's csv and json modules and with pandas.)
#include <gtest/gtest.h>

#include <string>

#include "cli/ReportPrinter.h"

namespace velk {
namespace {

TEST(OutputFormats, OneLineInEach) {
  const std::string line = "9 , 5 , 2 , 40. , 1 , . , 1";
  EXPECT_EQ(FormatOutputLine(line, OutputFormat::kText), line);
  EXPECT_EQ(FormatOutputLine(line, OutputFormat::kCsv), "9,5,2,40,1,0,1");
  EXPECT_EQ(FormatOutputLine(line, OutputFormat::kJsonLines),
            "{\"perfect_square\":9,\"interval_count\":5,\"prime_count\":2,\"prime_ratio\":40,"
            "\"log_count\":1,\"log_ratio\":0,\"difference\":1}");
  EXPECT_EQ(FormatOutputLine(line, OutputFormat::kBFile), "2 2");
  EXPECT_EQ(FormatOutputLine("4 , 4 , 1 , 25. , 1 , 25. , 0", OutputFormat::kBFile), std::nullopt);
  EXPECT_EQ(OutputHeader(OutputFormat::kCsv),
            "perfect_square,interval_count,prime_count,prime_ratio,log_count,log_ratio,difference");
  for (OutputFormat none : {OutputFormat::kText, OutputFormat::kJsonLines, OutputFormat::kBFile}) {
    EXPECT_EQ(OutputHeader(none), "");
  }
}

}  // namespace
}  // namespace velk
