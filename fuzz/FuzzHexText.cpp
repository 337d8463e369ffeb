// HexToDec and HexToBytes on arbitrary text: never crash; the fast and the
// literal readers agree; and for every text of hexadecimal digits that
// HexToDec accepts, the two readers agree on the value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "bignum/ByteNumber.h"
#include "bignum/DecToHex.h"
#include "bignum/HexToBytes.h"
#include "number/Decimal.h"
#include "number/Number.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);

  std::optional<velk::Decimal> fast = velk::HexToDec(text);
  std::optional<velk::Decimal> plain = velk::HexToDecPlain(text);
  Check(fast.has_value() == plain.has_value());
  if (fast) Check(*fast == *plain && fast->Scale() == 0 && !fast->IsNegative());

  std::optional<velk::ByteNumber> bytes = velk::HexToBytes(text);
  bool allHex = true;
  for (char c : text) allHex = allHex && IsHexDigit(c);
  Check(bytes.has_value() == allHex);
  if (!bytes) return 0;
  Check(bytes->size() == (text.size() + 1) / 2 + 1 && (*bytes)[0] == 0);

  if (fast) {
    // The byte number's value, big-endian, against the decimal's magnitude.
    unsigned __int128 value = 0;
    bool fits = true;
    for (std::size_t i = 0; i < bytes->size(); ++i) {
      if (value >> 120 != 0) fits = false;
      value = (value << 8) | (*bytes)[i];
    }
    Check(fits && value == fast->Magnitude());
    // And back: the plain text of the value, through both writers.
    velk::Number n = velk::Number::Dec(*fast);
    Check(velk::DecToHex(n) == velk::DecToHexPlain(n));
  }
  return 0;
}
