#include "bignum/HexToBytes.h"

#include <cstddef>
#include <limits>

#include "bignum/DecToHex.h"
#include "number/NumericError.h"

namespace velk {
std::optional<ByteNumber> HexToBytes(std::string_view text) {
  if (text.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    ThrowOverflow("HexToBytes: 32-bit length");
  }
  const bool odd = text.size() % 2 != 0;
  const std::size_t digitCount = text.size() + (odd ? 1 : 0);
  ByteNumber number(digitCount / 2 + 1);
  // The fill digit in front of an odd text is the high half of byte 1.
  std::size_t k = 1;
  int hi = 0;
  bool first = !odd;
  for (const char c : text) {
    const int value = HexDigitValue(c);
    if (value < 0) return std::nullopt;
    if (first) {
      hi = value * 16;
    } else {
      number[k++] = static_cast<std::uint8_t>(hi | value);
    }
    first = !first;
  }
  return number;
}

std::string BytesToHex(const ByteNumber& number) {
  if (number.size() > 32767) ThrowOverflow("BytesToHex: 16-bit index");
  std::string text(2 * number.size(), '0');
  for (std::size_t i = 0; i < number.size(); ++i) {
    text[2 * i] = kDigitTable[number[i] >> 4];
    text[2 * i + 1] = kDigitTable[number[i] & 15];
  }
  return text;
}

void FitBytes(ByteNumber& number, std::int32_t length) {
  const std::size_t old = number.size();
  if (length <= 0 || static_cast<std::size_t>(length) <= old) return;
  const auto n = static_cast<std::size_t>(length);
  number.Resize(n);
  // From the highest index down, so that no byte is overwritten before it moved.
  for (std::size_t i = old; i-- > 0;) number[i + (n - old)] = number[i];
  for (std::size_t i = 0; i < n - old; ++i) number[i] = 0;
}

}  // namespace velk
