// The report line as a record of numbers: column texts as literals, the
// CSV and JSON records, and the b-file term a line gives.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "report/ReportRecord.h"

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

TEST(Records, CsvAndJsonShareNamesAndNumbers) {
  EXPECT_EQ(CsvHeader(),
            "perfect_square,interval_count,prime_count,prime_ratio,log_count,log_ratio,difference");
  const std::string line = "9 , 5 , 2 , 40. , 1 , . , 1";
  EXPECT_EQ(CsvRecord(line), "9,5,2,40,1,0,1");
  EXPECT_EQ(JsonRecord(line),
            "{\"perfect_square\":9,\"interval_count\":5,\"prime_count\":2,\"prime_ratio\":40,"
            "\"log_count\":1,\"log_ratio\":0,\"difference\":1}");
  EXPECT_EQ(CsvRecord("9007199136250225 , 189812529 , 5027265 , 2.65 , 5157913 , 2.72 , -130653"),
            "9007199136250225,189812529,5027265,2.65,5157913,2.72,-130653");
}

TEST(Records, ColumnsThatHoldNoNumberBecomeEmptyOrNull) {
  const std::string line = "9 , x , 2 , 40. , 1 , , 1";
  EXPECT_EQ(CsvRecord(line), "9,,2,40,1,,1");
  EXPECT_EQ(JsonRecord(line),
            "{\"perfect_square\":9,\"interval_count\":null,\"prime_count\":2,\"prime_ratio\":40,"
            "\"log_count\":1,\"log_ratio\":null,\"difference\":1}");
  // Not seven columns: every field empty, the row keeps its shape.
  EXPECT_EQ(CsvRecord("1 , 2"), ",,,,,,");
}

TEST(BFileRecord, OnlyWholeIntervalsBetweenSquaresGiveTerms) {
  struct Case {
    const char* name;
    const char* line;
    const char* term;  // nullptr: none
  };
  const Case cases[] = {
      {"FromZeroToOne", "1 , 1 , 0 , . , 0 , . , 0", "0 0"},
      {"FromOneToFour", "4 , 3 , 2 , 66.67 , 1 , 33.33 , 1", "1 2"},
      {"FromSixteen", "25 , 9 , 3 , 33.33 , 1 , 11.11 , 2", "4 3"},
      // A pass from 2 begins with 3: the interval from 0 misses the prime 2.
      {"PassFromTwo", "4 , 4 , 1 , 25. , 1 , 25. , 0", nullptr},
      {"Near2To53", "9007199136250225 , 189812529 , 5027265 , 2.65 , 5157913 , 2.72 , -130653",
       "94906264 5027265"},
      {"FractionalSquare", "2.25 , 1.25 , 0 , . , 0 , . , 0", nullptr},
      {"NoSquare", "8 , 4 , 1 , 25. , 1 , 25. , 0", nullptr},
      {"WrongLength", "100 , 20 , 3 , 15. , 3 , 15. , 0", nullptr},
      {"NoReportLine", "100 , 19", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::string> got = BFileRecord(c.line);
    if (c.term == nullptr) {
      EXPECT_FALSE(got.has_value()) << *got;
    } else {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(*got, c.term);
    }
  }
}

}  // namespace
}  // namespace velk
