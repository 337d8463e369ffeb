// Conversions between exact decimals and hexadecimal text.
//
// DecToHex makes plain hexadecimal text: upper-case digits, no prefix, no
// leading zeros, the empty text for 0. HexToDec reads a text of at most 23
// digits after an optional "&h"/"&H" prefix; a character that is not a
// hexadecimal digit counts as 0; a longer text gives no value.
//
// DecToHex and HexToDec work straight on the 96-bit magnitude; DecToHexPlain
// and HexToDecPlain go through a text of bits and the constant tables and are kept as
// the reference the fast versions are tested against. Both give the same text
// and the same value for every input.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "number/Decimal.h"
#include "number/Number.h"

namespace velk {

// The floor of AsDecimal(value) in hexadecimal. A negative floor throws
// NumericError kInvalidArgument (its halving would never reach 0).
std::string DecToHex(Number value);

// The exact value of the text, or no value for more than 23 characters after
// the prefix. Callers read no value as 0.
std::optional<Decimal> HexToDec(std::string_view text);

std::string DecToHexPlain(Number value);
std::optional<Decimal> HexToDecPlain(std::string_view text);

// The program's constant tables, used character for character.
inline constexpr std::string_view kNibblePatternTable =
    "*0000*0001*0010*0011*0100*0101*0110*0111*1000*1001*1010*1011*1100*1101*1110*1111*";
inline constexpr std::string_view kDigitTable = "0123456789ABCDEF";
inline constexpr std::string_view kBitPatternTable =
    "0000000100100011010001010110011110001001101010111100110111101111";
inline constexpr std::string_view kTwoToThe49Text = "562949953421312";
inline constexpr std::string_view kHexLiteralPrefix = "&h";
inline constexpr std::string_view kFillDigit = "0";
inline constexpr std::string_view kStarMark = "*";

}  // namespace velk
