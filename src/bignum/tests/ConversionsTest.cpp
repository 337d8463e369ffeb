// Conversions between decimals, hexadecimal text and byte numbers: the
// documented examples through both routes, and the round trips on seeded
// random values below 2^92.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bignum/ByteNumber.h"
#include "bignum/DecToHex.h"
#include "bignum/HexToBytes.h"
#include "bignum/tests/TestSupport.h"
#include "number/Decimal.h"
#include "number/Number.h"

namespace velk {
namespace {

using testing::BigInt;
using testing::ExpectNumericError;
using testing::HexOf;
using testing::ValueOf;
using u128 = unsigned __int128;

Decimal Dec(std::string_view digits) {
  return Decimal::Parse(digits);
}

std::string DecimalText(const std::optional<Decimal>& d) {
  return d ? d->ToString() : std::string("(no value)");
}

TEST(DecToHex, DocumentedValuesFastAndPlain) {
  struct Case {
    Number value;
    const char* hex;
  };
  const std::vector<Case> cases = {
      {Number::Dec(Dec("0")), ""},
      {Number::Dec(Dec("1")), "1"},
      {Number::Dec(Dec("15")), "F"},
      {Number::Dec(Dec("16")), "10"},
      {Number::Dec(Dec("255")), "FF"},
      {Number::Dec(Dec("256")), "100"},
      {Number::Dec(Dec("1000000000000")), "E8D4A51000"},
      {Number::Dec(Dec("9007199254740991")), "1FFFFFFFFFFFFF"},
      {Number::Dec(Dec("2.9")), "2"},        // the floor first
      {Number::Dec(Dec("0.5")), ""},         // floor 0
      {Number::Dec(Dec("256.000")), "100"},  // whole, with a scale
      {Number::Dec(Dec("1000000000000.5")), "E8D4A51000"},
      {Number::Dec(Dec("4951760157141521099596496895")), "FFFFFFFFFFFFFFFFFFFFFFF"},
      {Number::Int16(255), "FF"},  // any kind, by AsDecimal
      {Number::Double(1e12), "E8D4A51000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.ToString());
    EXPECT_EQ(DecToHex(c.value), c.hex);
    EXPECT_EQ(DecToHexPlain(c.value), c.hex);
  }
}

TEST(DecToHex, NegativeValuesFailInsteadOfLoopingForever) {
  for (const char* text : {"-1", "-0.5", "-1000000000000"}) {
    SCOPED_TRACE(text);
    const Number v = Number::Dec(Dec(text));
    ExpectNumericError(NumericErrorKind::kInvalidArgument, [&] { DecToHex(v); });
    ExpectNumericError(NumericErrorKind::kInvalidArgument, [&] { DecToHexPlain(v); });
  }
}

TEST(DecToHex, ValuesBeyondExactHalvingGoTheSameWayOnBothRoutes) {
  // From 2^96/5 on an odd value's half no longer fits; whatever the bit text
  // then gives, both routes give it.
  for (const char* text : {"79228162514264337593543950335", "79228162514264337593543950334",
                           "15845632502852867518708790067", "15845632502852867518708790069",
                           "39614081257132168796771975168"}) {
    SCOPED_TRACE(text);
    const Number v = Number::Dec(Dec(text));
    std::string fast, slow;
    bool fastThrew = false, slowThrew = false;
    try {
      fast = DecToHex(v);
    } catch (const NumericError&) {
      fastThrew = true;
    }
    try {
      slow = DecToHexPlain(v);
    } catch (const NumericError&) {
      slowThrew = true;
    }
    EXPECT_EQ(fastThrew, slowThrew);
    EXPECT_EQ(fast, slow);
  }
}

TEST(HexToDec, DocumentedTextsFastAndPlain) {
  const std::string f23(23, 'F');
  struct Case {
    std::string text;
    std::optional<Decimal> value;
  };
  const std::vector<Case> cases = {
      {"", Dec("0")},
      {"&H", Dec("0")},
      {"&h", Dec("0")},
      {"&HFF", Dec("255")},
      {"&hff", Dec("255")},
      {"FF", Dec("255")},
      {"ff", Dec("255")},
      {"G1", Dec("1")},     // G counts as the digit 0
      {"0x10", Dec("16")},  // so does x; "0x" is no prefix
      {"h&1", Dec("1")},    // the prefix only at the start
      {"000", Dec("0")},
      {f23, Dec("4951760157141521099596496895")},
      {"&H" + f23, Dec("4951760157141521099596496895")},
      {"&h" + f23, Dec("4951760157141521099596496895")},
      {f23 + "F", std::nullopt},
      {"&H" + f23 + "F", std::nullopt},
      {"E8D4A51000", Dec("1000000000000")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    EXPECT_EQ(DecimalText(HexToDec(c.text)), DecimalText(c.value));
    EXPECT_EQ(HexToDec(c.text), c.value);
    EXPECT_EQ(HexToDecPlain(c.text), c.value);
  }
}

TEST(HexToDec, FastMatchesPlainOnRandomTextsWithStrayCharacters) {
  std::mt19937_64 rng(31337);
  const std::string alphabet = "0123456789ABCDEFabcdef&hHxXgG -+.*\t";
  for (int i = 0; i < 3000; ++i) {
    std::string text = rng() % 4 == 0 ? (rng() % 2 == 0 ? "&h" : "&H") : "";
    const auto length = static_cast<std::size_t>(rng() % 26);
    for (std::size_t k = 0; k < length; ++k) text += alphabet[rng() % alphabet.size()];
    SCOPED_TRACE("\"" + text + "\"");
    ASSERT_EQ(HexToDec(text), HexToDecPlain(text));
  }
}

TEST(HexToBytes, DocumentedTexts) {
  struct Case {
    const char* text;
    std::optional<ByteNumber> bytes;
  };
  const std::vector<Case> cases = {
      {"", ByteNumber{0x00}},
      {"F", ByteNumber{0x00, 0x0F}},
      {"1234", ByteNumber{0x00, 0x12, 0x34}},
      {"fF", ByteNumber{0x00, 0xFF}},
      {"123", ByteNumber{0x00, 0x01, 0x23}},
      {"E8D4A51000", ByteNumber{0x00, 0xE8, 0xD4, 0xA5, 0x10, 0x00}},
      {"12G4", std::nullopt},
      {"&h12", std::nullopt},
      {"12 ", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<ByteNumber> got = HexToBytes(c.text);
    ASSERT_EQ(got.has_value(), c.bytes.has_value());
    if (got) {
      EXPECT_EQ(*got, *c.bytes) << got->ToString();
    }
  }
  // Long texts go beyond the inline storage.
  const std::optional<ByteNumber> wide = HexToBytes(std::string(41, 'A'));
  ASSERT_TRUE(wide.has_value());
  EXPECT_EQ(wide->size(), 22u);
  EXPECT_EQ((*wide)[0], 0x00);
  EXPECT_EQ((*wide)[1], 0x0A);
  EXPECT_EQ((*wide)[21], 0xAA);
}

TEST(BytesToHex, DocumentedNumbers) {
  EXPECT_EQ(BytesToHex(ByteNumber{}), "");
  EXPECT_EQ(BytesToHex(ByteNumber{0x00}), "00");
  EXPECT_EQ(BytesToHex(ByteNumber{0x00, 0x0F, 0xA0}), "000FA0");
  EXPECT_EQ(BytesToHex(ByteNumber(32767)).size(), 65534u);
  ExpectNumericError(NumericErrorKind::kOverflow, [] { BytesToHex(ByteNumber(32768)); });
}

TEST(FitBytes, RightAlignsAndNeverShrinks) {
  struct Case {
    std::int32_t length;
    ByteNumber expected;
  };
  const std::vector<Case> cases = {
      {5, {0x00, 0x00, 0x00, 0x12, 0x34}},
      {3, {0x00, 0x12, 0x34}},
      {2, {0x00, 0x12, 0x34}},
      {0, {0x00, 0x12, 0x34}},
      {18, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x12, 0x34}},  // to the heap
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    ByteNumber number{0x00, 0x12, 0x34};
    FitBytes(number, c.length);
    EXPECT_EQ(number, c.expected) << number.ToString();
  }
}

TEST(ByteNumber, KeepsBytesAcrossInlineAndHeapStorage) {
  ByteNumber number{0x01, 0x02, 0x03};
  number.Resize(40);
  EXPECT_EQ(number.size(), 40u);
  EXPECT_EQ(number[2], 0x03);
  EXPECT_EQ(number[39], 0x00);
  number[39] = 0x7F;
  const ByteNumber copy = number;
  EXPECT_EQ(copy, number);
  number.Resize(2);
  EXPECT_EQ(number, (ByteNumber{0x01, 0x02}));
  number.Resize(4);
  EXPECT_EQ(number, (ByteNumber{0x01, 0x02, 0x00, 0x00}));
  EXPECT_EQ(copy[39], 0x7F);
  EXPECT_EQ(number.At(3), 0x00);
  ExpectNumericError(NumericErrorKind::kInvalidArgument, [&] { number.At(4); });
  ExpectNumericError(NumericErrorKind::kInvalidArgument, [&] { number.At(-1); });
}

Decimal DecimalOf(u128 v) {
  return Decimal::FromParts(v, 0, false);
}

TEST(Conversions, RoundTripBelowTwoToThe92) {
  std::mt19937_64 rng(92);
  for (int i = 0; i < 3000; ++i) {
    const int bits = static_cast<int>(rng() % 93);  // 0 .. 92
    u128 v = (static_cast<u128>(rng()) << 64) | rng();
    v = bits == 0 ? 0 : v >> (128 - bits);
    const Decimal d = DecimalOf(v);
    SCOPED_TRACE(d.ToString());
    const std::string t = DecToHex(Number::Dec(d));
    const BigInt big =
        (BigInt(static_cast<std::uint64_t>(v >> 64)) << 64) | BigInt(static_cast<std::uint64_t>(v));
    ASSERT_EQ(t, HexOf(big));
    if (i % 3 == 0) {
      ASSERT_EQ(DecToHexPlain(Number::Dec(d)), t);
      ASSERT_EQ(HexToDecPlain(t), d);
    }
    ASSERT_EQ(HexToDec(t), d);
    const std::optional<ByteNumber> bytes = HexToBytes(t);
    ASSERT_TRUE(bytes.has_value());
    ASSERT_EQ((*bytes)[0], 0);
    ASSERT_EQ(ValueOf(*bytes), big);
    ASSERT_EQ(BytesToHex(*bytes), std::string(t.size() % 2 == 1 ? "000" : "00") + t);
  }
}

}  // namespace
}  // namespace velk
