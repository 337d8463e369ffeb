// The modular arithmetic on byte numbers: the documented examples, run
// through both the fast and the plain route, and the failures.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "bignum/BytePrimitives.h"
#include "bignum/MulModBytes.h"
#include "bignum/PowModBytes.h"
#include "bignum/PowModHex.h"
#include "bignum/tests/TestSupport.h"

namespace velk {
namespace {

using testing::ExpectNumericError;

struct PowModHexCase {
  const char* name;
  const char* base;
  const char* exponent;
  const char* modulus;
  const char* result;
  std::int64_t turns;
};

void PrintTo(const PowModHexCase& c, std::ostream* os) {
  *os << c.name;
}

class PowModHexExamples : public ::testing::TestWithParam<PowModHexCase> {};

TEST_P(PowModHexExamples, FastAndPlainGiveTheTextAndTurns) {
  const PowModHexCase& c = GetParam();
  for (const bool fast : {true, false}) {
    SCOPED_TRACE(fast ? "fast" : "plain");
    TurnCounts counts;
    const std::string result = fast ? PowModHex(c.base, c.exponent, c.modulus, &counts)
                                    : PowModHexPlain(c.base, c.exponent, c.modulus, &counts);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(counts.turns, c.turns);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Documented, PowModHexExamples,
    ::testing::Values(PowModHexCase{"ThreeToSixModSeven", "3", "6", "7", "1", 3},
                      PowModHexCase{"TwoToTenMod1001", "2", "A", "3E9", "17", 4},
                      // Common length 6: "000000000008" loses its leading zeros.
                      PowModHexCase{"TwoCubedModTenToTwelve", "2", "3", "E8D4A51000", "8", 2},
                      // 15^26 mod 27 is 0: the empty text.
                      PowModHexCase{"ZeroPowerIsEmptyText", "F", "1A", "1B", "", 5},
                      // The exponent's four bytes set the common length.
                      PowModHexCase{"OddDigitExponentSetsLength", "2", "10000", "7", "2", 17},
                      PowModHexCase{"FermatForTenToTwelvePlus39", "2", "E8D4A51026", "E8D4A51027",
                                    "1", 40},
                      PowModHexCase{"EmptyExponentGivesOne", "5", "", "7", "1", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PowModHex, NonHexTextAndOverlongTextFail) {
  for (const bool fast : {true, false}) {
    SCOPED_TRACE(fast ? "fast" : "plain");
    auto run = [fast](std::string_view b, std::string_view e, std::string_view m) {
      return fast ? PowModHex(b, e, m) : PowModHexPlain(b, e, m);
    };
    ExpectNumericError(NumericErrorKind::kInvalidArgument, [&] { run("12G4", "3", "7"); });
    ExpectNumericError(NumericErrorKind::kInvalidArgument, [&] { run("2", "&h3", "7"); });
    // 65534 digits make 32768 bytes: beyond the 16-bit byte count.
    const std::string wide(65534, '1');
    ExpectNumericError(NumericErrorKind::kOverflow, [&] { run("2", "3", wide); });
  }
}

TEST(PowModBytes, DocumentedExamples) {
  const ByteNumber m{0x00, 0xFF, 0xF1};
  for (const bool fast : {true, false}) {
    SCOPED_TRACE(fast ? "fast" : "plain");
    auto run = [fast](const ByteNumber& b, const ByteNumber& e, const ByteNumber& mod,
                      TurnCounts* c) {
      return fast ? PowModBytes(b, e, mod, 3, c) : PowModBytesPlain(b, e, mod, 3, c);
    };
    const ByteNumber base{0x00, 0x00, 0x05};
    {
      TurnCounts counts;
      EXPECT_EQ(run(base, ByteNumber{0x00, 0x00, 0x01}, m, &counts), base);
      EXPECT_EQ(counts.turns, 1);
    }
    {
      TurnCounts counts;
      const ByteNumber exponent{0x00, 0x80, 0x00};
      EXPECT_EQ(run(base, exponent, m, &counts), (ByteNumber{0x00, 0xF6, 0x2C}));
      EXPECT_EQ(counts.turns, 16);
      EXPECT_EQ(counts.products, 16);                       // one multiplication, fifteen squarings
      EXPECT_EQ(exponent, (ByteNumber{0x00, 0x80, 0x00}));  // operands left as they were
      EXPECT_EQ(base, (ByteNumber{0x00, 0x00, 0x05}));
    }
  }
}

TEST(PowModBytes, LimitsFail) {
  for (const bool fast : {true, false}) {
    SCOPED_TRACE(fast ? "fast" : "plain");
    auto run = [fast](const ByteNumber& b, const ByteNumber& e, const ByteNumber& m,
                      std::int32_t length, TurnCounts* c) {
      return fast ? PowModBytes(b, e, m, length, c) : PowModBytesPlain(b, e, m, length, c);
    };
    // 8 * 4096 no longer fits 16 bits: fails before the first turn.
    const ByteNumber wide(4096);
    TurnCounts counts;
    ExpectNumericError(NumericErrorKind::kOverflow, [&] { run(wide, wide, wide, 4096, &counts); });
    EXPECT_EQ(counts.turns, 0);
    const ByteNumber three{0x00, 0x00, 0x05};
    const ByteNumber two{0x00, 0x07};
    ExpectNumericError(NumericErrorKind::kInvalidArgument,
                       [&] { run(three, three, two, 3, nullptr); });
    ExpectNumericError(NumericErrorKind::kInvalidArgument,
                       [&] { run(two, three, three, 3, nullptr); });
    ExpectNumericError(NumericErrorKind::kInvalidArgument,
                       [&] { run(three, three, three, 0, nullptr); });
  }
}

TEST(MulModBytes, DocumentedExamplesFastAndPlain) {
  const ByteNumber m{0x00, 0x00, 0x07};
  const ByteNumber three{0x00, 0x00, 0x03};
  const ByteNumber five{0x00, 0x00, 0x05};
  const ByteNumber zero(3);
  for (const bool fast : {true, false}) {
    SCOPED_TRACE(fast ? "fast" : "plain");
    auto run = [fast](const ByteNumber& x, const ByteNumber& y, const ByteNumber& mod,
                      TurnCounts* c) {
      return fast ? MulModBytes(x, y, mod, 3, c) : MulModBytesPlain(x, y, mod, 3, c);
    };
    TurnCounts zeroTurns;
    EXPECT_EQ(run(zero, five, m, &zeroTurns), zero);
    EXPECT_EQ(zeroTurns.turns, 1);
    TurnCounts turns;
    EXPECT_EQ(run(three, five, m, &turns), (ByteNumber{0x00, 0x00, 0x01}));
    EXPECT_EQ(turns.turns, 2);
    EXPECT_EQ(three, (ByteNumber{0x00, 0x00, 0x03}));
    EXPECT_EQ(five, (ByteNumber{0x00, 0x00, 0x05}));
    ExpectNumericError(NumericErrorKind::kInvalidArgument, [&] {
      run(three, five, ByteNumber{0x00, 0x07}, nullptr);
    });
    const ByteNumber wide(4096);
    ExpectNumericError(NumericErrorKind::kOverflow, [&] {
      fast ? MulModBytes(wide, wide, wide, 4096) : MulModBytesPlain(wide, wide, wide, 4096);
    });
  }
}

struct ByteCase {
  const char* name;
  ByteNumber p;
  ByteNumber q;
  ByteNumber m;
  std::int32_t length;
  ByteNumber expected;
};

TEST(AddModBytes, Table) {
  const std::vector<ByteCase> cases = {
      {"SumEqualToModulusIsZero", {0x00, 0x05}, {0x00, 0x03}, {0x00, 0x08}, 2, {0x00, 0x00}},
      {"SumAboveModulusIsReduced", {0x00, 0x05}, {0x00, 0x04}, {0x00, 0x08}, 2, {0x00, 0x01}},
      {"SumBelowModulusIsKept", {0x00, 0x05}, {0x00, 0x02}, {0x00, 0x08}, 2, {0x00, 0x07}},
      {"SingleByte", {0x07}, {0x09}, {0x0A}, 1, {0x06}},
      {"CarryAcrossBytes",
       {0x00, 0x80, 0xFF},
       {0x00, 0x00, 0x01},
       {0x00, 0xFF, 0x00},
       3,
       {0x00, 0x81, 0x00}},
      // The first byte that differs from the modulus decides.
      {"FirstDifferingByteDecides",
       {0x00, 0x00, 0xFF},
       {0x00, 0x00, 0x01},
       {0x00, 0x00, 0xFF},
       3,
       {0x00, 0x00, 0x01}},
      {"EqualUpToTheLastByte",
       {0x00, 0x07, 0x00},
       {0x00, 0x00, 0x05},
       {0x00, 0x07, 0x06},
       3,
       {0x00, 0x07, 0x05}},
  };
  for (const ByteCase& c : cases) {
    SCOPED_TRACE(c.name);
    ByteNumber p = c.p;
    AddModBytes(p, c.q, c.m, c.length);
    EXPECT_EQ(p, c.expected) << p.ToString();
  }
}

TEST(AddModBytes, DoublesInPlaceWhenBothOperandsAreOne) {
  ByteNumber p{0x00, 0x10};
  AddModBytes(p, p, ByteNumber{0x00, 0x21}, 2);
  EXPECT_EQ(p, (ByteNumber{0x00, 0x20}));
  ByteNumber q{0x00, 0x90};
  AddModBytes(q, q, ByteNumber{0x00, 0xA1}, 2);  // 0x120 - 0xA1
  EXPECT_EQ(q, (ByteNumber{0x00, 0x7F}));
}

TEST(SubBytes, Table) {
  const std::vector<ByteCase> cases = {
      {"BorrowRunsThroughZeros", {0x05, 0x00, 0x00}, {0x00, 0x00, 0x01}, {}, 3, {0x04, 0xFF, 0xFF}},
      {"BorrowOutOfByteZeroIsDropped", {0x00, 0x01}, {0x00, 0x02}, {}, 2, {0xFF, 0xFF}},
      // Bytes beyond the common length are not touched.
      {"OnlyCommonLength", {0x00, 0x09, 0x05}, {0x00, 0x01, 0x07}, {}, 2, {0x00, 0x08, 0x05}},
  };
  for (const ByteCase& c : cases) {
    SCOPED_TRACE(c.name);
    ByteNumber p = c.p;
    SubBytes(p, c.q, c.length);
    EXPECT_EQ(p, c.expected) << p.ToString();
  }
  ByteNumber shortOne{0x01};
  ExpectNumericError(NumericErrorKind::kInvalidArgument, [&] {
    SubBytes(shortOne, ByteNumber{0x00, 0x01}, 2);
  });
  EXPECT_EQ(shortOne, (ByteNumber{0x01}));
}

TEST(HalveBytes, Table) {
  const std::vector<std::pair<ByteNumber, ByteNumber>> cases = {
      {{0x01, 0x03, 0xFF}, {0x00, 0x81, 0xFF}},
      {{0x80, 0x00, 0x01}, {0x40, 0x00, 0x00}},
      {{0xFF}, {0x7F}},
      {{}, {}},
  };
  for (const auto& [in, out] : cases) {
    SCOPED_TRACE(in.ToString());
    ByteNumber p = in;
    HalveBytes(p);
    EXPECT_EQ(p, out) << p.ToString();
  }
}

TEST(IsZeroBytes, LooksOnlyAtTheCommonLength) {
  struct Case {
    ByteNumber p;
    std::int32_t length;
    bool zero;
  };
  const std::vector<Case> cases = {
      {{0x00, 0x00, 0x00, 0x00}, 4, true},
      {{0x01, 0x00, 0x00, 0x00}, 4, false},
      {{0x01, 0x00, 0x00, 0x00}, 1, false},
      {{0x00, 0x00, 0x00, 0x07}, 3, true},
      {{}, 0, true},
      {{0x05}, 0, true},
      {{0x05}, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.p.ToString() + " L=" + std::to_string(c.length));
    EXPECT_EQ(IsZeroBytes(c.p, c.length), c.zero);
  }
  ExpectNumericError(NumericErrorKind::kInvalidArgument, [] { IsZeroBytes(ByteNumber{0x00}, 2); });
}

}  // namespace
}  // namespace velk
