// Conversions between hexadecimal text and byte numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bignum/ByteNumber.h"

namespace velk {

// A text of m digits ("0"-"9", "A"-"F", "a"-"f" only) gives ceil(m/2) + 1
// bytes, byte 0 always 0: the spare zero byte keeps a sum of two values below
// a modulus from carrying out of byte 0. An odd length reads as if a "0"
// stood in front; the empty text gives one zero byte. Any other character
// (a prefix too) gives no value.
std::optional<ByteNumber> HexToBytes(std::string_view text);

// The value of "0"-"9", "A"-"F", "a"-"f" by character code; -1 for any
// other character.
constexpr int HexDigitValue(char c) {
  const int code = static_cast<unsigned char>(c);
  if (code >= 48 && code <= 57) return code - 48;
  if (code >= 97 && code <= 102) return code - 97 + 10;
  if (code >= 65 && code <= 70) return code - 65 + 10;
  return -1;
}

// Two upper-case digits per byte, leading zero bytes kept as "00". A number
// of 32768 bytes or more throws NumericError kOverflow (its index is 16-bit).
std::string BytesToHex(const ByteNumber& number);

// Right-aligns the number in `length` bytes by adding zero bytes in front;
// the value is unchanged. A length not above the current one leaves it as is.
void FitBytes(ByteNumber& number, std::int32_t length);

}  // namespace velk
