#include "bignum/PowModHex.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "bignum/DecToHex.h"
#include "bignum/HexToBytes.h"
#include "bignum/ModArith64.h"
#include "bignum/PowModBytes.h"
#include "number/NumericError.h"

namespace velk {
namespace {

struct Operands {
  ByteNumber a;
  ByteNumber b;
  ByteNumber c;
  std::int32_t length = 0;
};

ByteNumber Require(std::optional<ByteNumber> number) {
  if (!number) ThrowInvalidArgument("PowModHex: not a hexadecimal text");
  return *std::move(number);
}

std::int32_t ByteCount(const ByteNumber& number) {
  // The byte counts are taken as signed 16-bit values.
  if (number.size() > 32767) ThrowOverflow("PowModHex: byte count beyond 16 bits");
  return static_cast<std::int32_t>(number.size());
}

Operands Prepare(std::string_view base, std::string_view exponent, std::string_view modulus) {
  std::optional<ByteNumber> a = HexToBytes(base);
  std::optional<ByteNumber> b = HexToBytes(exponent);
  std::optional<ByteNumber> c = HexToBytes(modulus);
  Operands ops{Require(std::move(a)), Require(std::move(b)), Require(std::move(c)), 0};
  ops.length = ByteCount(ops.c);
  if (ByteCount(ops.b) > ops.length) ops.length = ByteCount(ops.b);
  if (ByteCount(ops.a) > ops.length) ops.length = ByteCount(ops.a);
  FitBytes(ops.c, ops.length);
  FitBytes(ops.b, ops.length);
  FitBytes(ops.a, ops.length);
  return ops;
}

constexpr std::uint8_t kNotHex = 0xFF;

constexpr std::array<std::uint8_t, 256> MakeHexDigits() {
  std::array<std::uint8_t, 256> values{};
  for (int c = 0; c < 256; ++c) {
    const int d = HexDigitValue(static_cast<char>(c));
    values[static_cast<std::size_t>(c)] = d < 0 ? kNotHex : static_cast<std::uint8_t>(d);
  }
  return values;
}
constexpr std::array<std::uint8_t, 256> kHexDigits = MakeHexDigits();

// The value of a hexadecimal text of at most 16 digits; false for any
// other text, which then takes the byte route (and fails there if it must).
bool ParseHex64(std::string_view text, std::uint64_t* value) {
  if (text.size() > 16) return false;
  std::uint64_t v = 0;
  for (const char c : text) {
    const std::uint8_t d = kHexDigits[static_cast<unsigned char>(c)];
    if (d == kNotHex) return false;
    v = (v << 4) | d;
  }
  *value = v;
  return true;
}

std::string PlainHexText(std::uint64_t v) {
  char digits[16] = {};
  std::size_t count = 0;
  for (; v != 0; v >>= 4) digits[count++] = kDigitTable[v & 15];
  std::string text(count, '0');
  for (std::size_t i = 0; i < count; ++i) text[i] = digits[count - 1 - i];
  return text;
}

}  // namespace

std::string PowModHex(std::string_view base, std::string_view exponent, std::string_view modulus,
                      TurnCounts* counts) {
  // Operands within 64 bits that meet the byte loop's preconditions (the
  // modulus always gets its zero byte 0 from HexToBytes): the power straight
  // from the texts, with the same turns.
  std::uint64_t b = 0;
  std::uint64_t e = 0;
  std::uint64_t m = 0;
  if (ParseHex64(base, &b) && ParseHex64(exponent, &e) && ParseHex64(modulus, &m) && m >= 2 &&
      b < m) {
    auto bitAt = [e](std::int64_t t) { return ((e >> t) & 1u) != 0; };
    return PlainHexText(
        PowMod64(b, static_cast<std::int64_t>(std::bit_width(e)), bitAt, m, counts));
  }
  const Operands ops = Prepare(base, exponent, modulus);
  const ByteNumber r = PowModBytes(ops.a, ops.b, ops.c, ops.length, counts);
  // The digits of BytesToHex(r) from the first one that is not "0".
  std::string text;
  text.reserve(2 * r.size());
  for (std::size_t i = 0; i < r.size(); ++i) {
    const std::uint8_t byte = r[i];
    if (!text.empty() || (byte >> 4) != 0) text += kDigitTable[byte >> 4];
    if (!text.empty() || (byte & 15) != 0) text += kDigitTable[byte & 15];
  }
  return text;
}

std::string PowModHexPlain(std::string_view base, std::string_view exponent,
                           std::string_view modulus, TurnCounts* counts) {
  const Operands ops = Prepare(base, exponent, modulus);
  const ByteNumber r = PowModBytesPlain(ops.a, ops.b, ops.c, ops.length, counts);
  const std::string t = BytesToHex(r);
  std::size_t position = 0;
  while (position < t.size() && t[position] == '0') ++position;
  return t.substr(position);
}

}  // namespace velk
