#include "bignum/DecToHex.h"

#include <array>
#include <cstdint>

#include "number/NumberText.h"
#include "number/NumericError.h"

namespace velk {
namespace {

using u128 = unsigned __int128;

// Below this bound every halving of DecToHex is an exact decimal division
// (an odd v needs 5v to fit the 96-bit magnitude), so reading the magnitude
// directly gives the same digits as the bit text.
constexpr u128 kExactHalvingLimit = Decimal::kMaxMagnitude / 5;

constexpr std::string_view kPrefixPattern = "&[hH]";

// Whether the first two characters match kPrefixPattern: one literal
// character, then one out of the bracketed set.
bool MatchesPrefix(std::string_view text) {
  if (text.size() < 2 || text[0] != kPrefixPattern[0]) return false;
  const std::string_view set = kPrefixPattern.substr(2, kPrefixPattern.size() - 3);
  return set.find(text[1]) != std::string_view::npos;
}

std::string_view StripPrefix(std::string_view text) {
  return MatchesPrefix(text) ? text.substr(2) : text;
}

constexpr std::size_t kMaxHexDigits = 23;

constexpr std::array<std::uint8_t, 256> MakeDigitValues() {
  std::array<std::uint8_t, 256> values{};
  for (int c = '0'; c <= '9'; ++c)
    values[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - '0');
  for (int c = 'A'; c <= 'F'; ++c)
    values[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - 'A' + 10);
  for (int c = 'a'; c <= 'f'; ++c)
    values[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - 'a' + 10);
  return values;
}
// Any other character reads as the digit 0.
constexpr std::array<std::uint8_t, 256> kDigitValues = MakeDigitValues();

u128 PowerOfTen(int scale) {
  u128 p = 1;
  for (int i = 0; i < scale; ++i) p *= 10;
  return p;
}

}  // namespace

std::string DecToHex(Number value) {
  // Non-negative whole values (what the program passes) below the bound
  // straight from the magnitude; anything else the literal way.
  const Decimal v = AsDecimal(value);
  if (v.IsZero()) return {};
  u128 whole = v.Magnitude();
  if (v.Scale() != 0) {
    const u128 unit = PowerOfTen(v.Scale());
    if (whole % unit != 0) return DecToHexPlain(Number::Dec(v));
    whole /= unit;
  }
  if (v.IsNegative() || whole > kExactHalvingLimit) return DecToHexPlain(Number::Dec(v));
  char digits[32] = {};
  std::size_t count = 0;
  for (u128 rest = whole; rest != 0; rest >>= 4) {
    digits[count++] = kDigitTable[static_cast<std::size_t>(rest & 15)];
  }
  std::string text(count, '0');
  for (std::size_t i = 0; i < count; ++i) text[i] = digits[count - 1 - i];
  return text;
}

std::optional<Decimal> HexToDec(std::string_view text) {
  const std::string_view digits = StripPrefix(text);
  if (digits.size() > kMaxHexDigits) return std::nullopt;
  u128 value = 0;
  for (const char c : digits) value = (value << 4) | kDigitValues[static_cast<unsigned char>(c)];
  return Decimal::FromParts(value, 0, false);
}

std::string DecToHexPlain(Number value) {
  Decimal v = AsDecimal(value).Floor();
  // The halving of a negative value settles at -1 and never ends.
  if (v.IsNegative() && !v.IsZero()) ThrowInvalidArgument("DecToHex of a negative value");
  const Decimal zero;
  const Decimal one = Decimal::FromInt(1);
  const Decimal two = Decimal::FromInt(2);
  std::string bits;
  while (v != zero) {
    const Decimal half = (v / two).Floor();
    const Decimal bit = v - two * half;
    // b is 0 or 1 while the halvings are exact; beyond that its text spoils
    // the bit text and the lookup below fails.
    std::string bitText = bit == zero ? "0" : bit == one ? "1" : Trim(NumberText(Number::Dec(bit)));
    bits.insert(0, bitText);
    v = half;
  }
  const std::size_t fill = (4 - bits.size() % 4) % 4;
  // The fill is built apart and the bits appended: inserting a view at the
  // front of the same string made GCC 12 see an overlap (-Wrestrict).
  std::string filled;
  for (std::size_t i = 0; i < fill; ++i) filled += kFillDigit;
  bits = filled + bits;

  std::string result;
  const auto length = static_cast<std::int32_t>(bits.size());
  for (std::int32_t i = 1; i <= length - 3; i += 4) {
    std::string needle(kStarMark);
    needle += bits.substr(static_cast<std::size_t>(i - 1), 4);
    needle += kStarMark;
    const std::size_t found = kNibblePatternTable.find(needle);
    const std::size_t p = found == std::string_view::npos ? 0 : found + 1;
    const std::size_t position = (p + 4) / 5;
    if (position < 1 || position > kDigitTable.size()) {
      ThrowInvalidArgument("DecToHex: no such nibble");
    }
    result += kDigitTable[position - 1];
  }
  return result;
}

std::optional<Decimal> HexToDecPlain(std::string_view text) {
  const std::string_view digits = StripPrefix(text);
  if (digits.size() > kMaxHexDigits) return std::nullopt;
  std::string bits;
  for (const char c : digits) {
    std::string literal(kHexLiteralPrefix);
    literal += c;
    const auto d = static_cast<std::size_t>(LeadingNumber(literal));
    bits += kBitPatternTable.substr(4 * d, 4);
  }
  const Number twoToThe49 = Number::Dec(AsDecimal(kTwoToThe49Text));
  Number sum = Number::Dec(Decimal());
  const auto length = static_cast<std::int32_t>(bits.size());
  for (std::int32_t i = 0; i < length; ++i) {
    const Number bit = Number::Int16(bits[static_cast<std::size_t>(length - 1 - i)] == '1' ? 1 : 0);
    Number term;
    if (i < 50) {
      term = Number::Double(Power(Number::Int16(2), Number::Int32(i)) * AsDouble(bit));
    } else {
      term = (twoToThe49 * bit) * Number::Double(Power(Number::Int16(2), Number::Int32(i - 49)));
    }
    sum = sum + term;
  }
  return AsDecimal(sum);
}

}  // namespace velk
