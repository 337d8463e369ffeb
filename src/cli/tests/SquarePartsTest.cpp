// SquareParts: the pieces cover the range exactly, meet at perfect squares,
// and their results files concatenated in order are the file of one pass.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "cli/ResumePoint.h"
#include "cli/ScanCost.h"
#include "cli/SquareParts.h"
#include "number/NumberText.h"
#include "primality/PrimeSieve.h"
#include "scan/PassRange.h"
#include "scan/tests/ScanTestSupport.h"

namespace velk {
namespace {

using testing::ReadFile;
using testing::ScanRun;
using testing::TempFolder;

std::string PassFile(const std::string& from, const std::string& to) {
  TempFolder folder;
  ScanRun run(from, to, folder.Path(), true, 1 << 16);
  run.request.threads.deciders = 4;
  EXPECT_EQ(run.ToEnd(ScanPath::kFast).end, PassResult::End::kFinished) << from << " " << to;
  return ReadFile(folder.File("PSQP-" + from + ".txt"));
}

bool IsSquareText(const std::string& text) {
  const std::uint64_t n = std::stoull(text);
  const std::uint64_t r = IntegerSqrt(n);
  return r * r == n && n >= 4;
}

struct PartsCase {
  const char* name;
  const char* from;
  const char* to;
};

// Test names and messages show the case's name, not its bytes.
void PrintTo(const PartsCase& c, std::ostream* os) {
  *os << c.name;
}

const PartsCase kRanges[] = {
    {"FromOne", "1", "3000000"},
    {"FromAnEvenNonSquare", "1000", "2000000"},
    {"FromAnOddNonSquare", "1001", "2500000"},
    {"FromAnEvenSquare", "4", "900000"},
    {"FromBelowZero", "-7", "400000"},
    {"AcrossTenToTwelve", "999870000000", "1000004000000"},
};

class SquarePartsRange : public ::testing::TestWithParam<PartsCase> {};

TEST_P(SquarePartsRange, PiecesConcatenateToTheOnePassFile) {
  const PartsCase& c = GetParam();
  const std::string whole = PassFile(c.from, c.to);
  ASSERT_FALSE(whole.empty());
  for (std::uint64_t n : {2u, 7u, 64u}) {
    SCOPED_TRACE(std::to_string(n) + " pieces");
    const auto pieces = SquareParts(c.from, c.to, n);
    ASSERT_TRUE(pieces) << pieces.reason();
    ASSERT_EQ(pieces->size(), n);
    // They cover [from, to] exactly: the first starts at the range's text,
    // the last ends at it, and neighbours meet at a rising square.
    EXPECT_EQ(pieces->front().from, c.from);
    EXPECT_EQ(pieces->back().to, c.to);
    double previous = LeadingNumber(c.from);
    for (std::size_t k = 0; k + 1 < n; ++k) {
      EXPECT_EQ((*pieces)[k].to, (*pieces)[k + 1].from);
      EXPECT_TRUE(IsSquareText((*pieces)[k].to)) << (*pieces)[k].to;
      EXPECT_GT(LeadingNumber((*pieces)[k].to), previous);
      previous = LeadingNumber((*pieces)[k].to);
    }
    EXPECT_LT(previous, LeadingNumber(c.to));
    std::string joined;
    for (const RangePiece& piece : *pieces) joined += PassFile(piece.from, piece.to);
    EXPECT_EQ(joined, whole);
  }
}

INSTANTIATE_TEST_SUITE_P(Ranges, SquarePartsRange, ::testing::ValuesIn(kRanges),
                         [](const ::testing::TestParamInfo<PartsCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(SquareParts, OnePieceIsTheWholeRange) {
  const auto pieces = SquareParts("10", "5000", 1);
  ASSERT_TRUE(pieces) << pieces.reason();
  ASSERT_EQ(pieces->size(), 1u);
  EXPECT_EQ(pieces->front().from, "10");
  EXPECT_EQ(pieces->front().to, "5000");
}

TEST(SquareParts, PiecesAreOfAboutEqualLength) {
  const auto pieces = SquareParts("1", "100000000", 10);
  ASSERT_TRUE(pieces) << pieces.reason();
  for (std::size_t k = 0; k + 1 < pieces->size(); ++k) {
    EXPECT_NEAR(LeadingNumber((*pieces)[k].to), 1e7 * static_cast<double>(k + 1), 2e4);
  }
}

// Every count up to one more than the squares strictly inside the range
// (from 4 on) cuts it, one more is refused: a range of few squares, and one
// where the cuts by cost would crowd on the same squares.
TEST(SquareParts, EveryCountUpToTheSquaresInsidePlusOne) {
  struct Case {
    const char* name;
    const char* from;
    const char* to;
    std::uint64_t squaresInside;
    std::vector<std::uint64_t> counts;
  };
  const Case cases[] = {
      {"OneToHundred", "1", "100", 8, {1, 2, 5, 7, 8, 9}},
      {"FromASquare", "16", "100", 5, {1, 3, 6}},
      {"OneToMillion", "1", "1000000", 998, {516, 517, 900, 998, 999}},
      {"AcrossTenToTwelve", "999990000000", "1000000100000", 6, {2, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto plan = SquarePlan::Of(c.from, c.to);
    ASSERT_TRUE(plan) << plan.reason();
    EXPECT_EQ(plan->MostPieces(), c.squaresInside + 1);
    for (const std::uint64_t n : c.counts) {
      SCOPED_TRACE(std::to_string(n) + " pieces");
      const auto pieces = SquareParts(c.from, c.to, n);
      ASSERT_TRUE(pieces) << pieces.reason();
      ASSERT_EQ(pieces->size(), n);
      EXPECT_EQ(pieces->front().from, c.from);
      EXPECT_EQ(pieces->back().to, c.to);
      double previous = LeadingNumber(c.from);
      for (std::size_t k = 0; k + 1 < n; ++k) {
        ASSERT_EQ((*pieces)[k].to, (*pieces)[k + 1].from);
        ASSERT_TRUE(IsSquareText((*pieces)[k].to)) << (*pieces)[k].to;
        ASSERT_GT(LeadingNumber((*pieces)[k].to), previous);
        previous = LeadingNumber((*pieces)[k].to);
      }
      EXPECT_LT(previous, LeadingNumber(c.to));
    }
    const auto tooMany = SquareParts(c.from, c.to, c.squaresInside + 2);
    ASSERT_FALSE(tooMany);
    EXPECT_NE(tooMany.reason().find("too few perfect squares"), std::string::npos);
  }
}

// --part K/N cuts only up to its piece: the same piece as the whole plan's.
TEST(SquarePlan, APrefixOfTheCutIsThePlansPrefix) {
  const auto plan = SquarePlan::Of("1", "1010000000000");
  ASSERT_TRUE(plan) << plan.reason();
  const auto all = SquareParts("1", "1010000000000", 64);
  ASSERT_TRUE(all);
  for (const std::uint64_t k : {1u, 2u, 37u, 64u}) {
    std::vector<RangePiece> prefix;
    plan->Cut(64, k, [&prefix](const RangePiece& piece) {
      prefix.push_back(piece);
      return true;
    });
    ASSERT_EQ(prefix.size(), k);
    EXPECT_EQ(prefix.back().from, (*all)[k - 1].from);
    EXPECT_EQ(prefix.back().to, (*all)[k - 1].to);
  }
}

// Pieces of equal cost by the model (up to the squares they end on), so
// longer where a number costs less: below 10^12 and beyond it, where the
// sieve's cost per number grows with the root.
TEST(SquareParts, PiecesAreOfEqualCostAndShorterWhereNumbersCostMore) {
  for (const auto& [from, to] : {std::pair{"1", "1010000000000"}, {"1", "9007199254740991"}}) {
    SCOPED_TRACE(to);
    const auto pieces = SquareParts(from, to, 8);
    ASSERT_TRUE(pieces) << pieces.reason();
    const double total = ScanCost::UpTo(LeadingNumber(to));
    double start = 0;
    double lastLength = 0;
    for (const RangePiece& piece : *pieces) {
      const double end = LeadingNumber(piece.to);
      EXPECT_NEAR(ScanCost::UpTo(end) - ScanCost::UpTo(start), total / 8, total / 8 * 0.01)
          << piece.from << " " << piece.to;
      if (lastLength != 0) {
        EXPECT_LT(end - start, lastLength) << piece.from;
      }
      lastLength = end - start;
      start = end;
    }
  }
}

struct RefusalCase {
  const char* name;
  const char* from;
  const char* to;
  std::uint64_t count;
  const char* says;
};

// Test names and messages show the case's name, not its bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

class SquarePartsRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(SquarePartsRefusal, SaysWhy) {
  const RefusalCase& c = GetParam();
  const auto pieces = SquareParts(c.from, c.to, c.count);
  EXPECT_FALSE(pieces);
  const std::string error = pieces ? std::string() : pieces.reason();
  EXPECT_NE(error.find(c.says), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SquarePartsRefusal,
    ::testing::Values(RefusalCase{"TooFewSquares", "1", "100", 64, "too few perfect squares"},
                      // 16 and 25 are inside, but a piece may not be empty.
                      RefusalCase{"NoSquareForTheLastPiece", "10", "25", 3, "too few"},
                      RefusalCase{"FractionalStart", "2.5", "1000", 2, "whole number"},
                      RefusalCase{"EndBelowStart", "100", "10", 2, "not below the first"},
                      RefusalCase{"EndAtTwoTo53", "1", "9007199254740992", 2, "below 2^53"},
                      RefusalCase{"NoPieces", "1", "1000", 0, "number of pieces"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// The pass, its pieces and its resume take a range by one rule: where the
// counter steps it by 1 (for the pieces and the resume also a whole first
// number not above the last). A first number of -2^53 is even, so the pass
// steps from -2^53 + 1 and takes it; the pieces and the resume refused it.
struct CounterRangeCase {
  const char* name;
  const char* from;
  const char* to;
  bool steps;
};

// Test names and messages show the case's name, not its bytes.
void PrintTo(const CounterRangeCase& c, std::ostream* os) {
  *os << c.name;
}

class CounterRange : public ::testing::TestWithParam<CounterRangeCase> {};

TEST_P(CounterRange, PassPiecesAndResumeAgree) {
  const CounterRangeCase& c = GetParam();
  EXPECT_EQ(bool(ReadPassRange(c.from, c.to, std::nullopt)), c.steps);
  const Result<SquarePlan> plan = SquarePlan::Of(c.from, c.to);
  EXPECT_EQ(bool(plan), c.steps) << (plan ? std::string() : plan.reason());
  const TempFolder folder;  // no results file there: a resume starts afresh
  const Result<ResumePoint> point =
      ReadResumePoint(folder.File(std::string("PSQP-") + c.from + ".txt"), c.from, c.to);
  EXPECT_EQ(bool(point), c.steps) << (point ? std::string() : point.reason());
}

INSTANTIATE_TEST_SUITE_P(
    Limits, CounterRange,
    ::testing::Values(
        CounterRangeCase{"OneToTen", "1", "10", true},
        CounterRangeCase{"FromMinusTwoTo53", "-9007199254740992", "10", true},
        CounterRangeCase{"FromOneAboveMinusTwoTo53", "-9007199254740991", "10", true},
        // Raised by one, -2^53 - 1 rounds to -2^53.
        CounterRangeCase{"FromTwoBelowMinusTwoTo53", "-9007199254740994", "10", false},
        CounterRangeCase{"FromMinusTenTo16", "-1e16", "-1e15", false},
        CounterRangeCase{"ToTwoTo53MinusOne", "9007199254740000", "9007199254740991", true},
        CounterRangeCase{"ToTwoTo53", "9007199254740000", "9007199254740992", false},
        CounterRangeCase{"ToTenTo16", "1", "1e16", false}),
    [](const ::testing::TestParamInfo<CounterRangeCase>& info) {
      return std::string(info.param.name);
    });

struct PartTextCase {
  const char* text;
  bool good;
  std::uint64_t k;
  std::uint64_t n;
};

TEST(ParsePartText, AcceptsKOfNOnly) {
  const PartTextCase cases[] = {
      {"1/1", true, 1, 1},   {"3/8", true, 3, 8},   {"8/8", true, 8, 8},   {"0/8", false, 0, 0},
      {"9/8", false, 0, 0},  {"3/", false, 0, 0},   {"/8", false, 0, 0},   {"3", false, 0, 0},
      {"3/8x", false, 0, 0}, {"-1/8", false, 0, 0}, {"3//8", false, 0, 0},
  };
  for (const PartTextCase& c : cases) {
    SCOPED_TRACE(c.text);
    std::uint64_t k = 0;
    std::uint64_t n = 0;
    EXPECT_EQ(ParsePartText(c.text, &k, &n), c.good);
    if (c.good) {
      EXPECT_EQ(k, c.k);
      EXPECT_EQ(n, c.n);
    }
  }
}

}  // namespace
}  // namespace velk
