/*
 * Computes a modular power on hexadecimal texts: the three operands become byte numbers, are
 * fitted to one common length, go through PowModBytes, and the result is written back without
 * leading zeros. The plain variant shares the preparation but uses the byte-array power and trims
 * a fully written text instead.
 */
#include "bignum/PowModHex.h"

#include <cstddef>
#include <cstdint>
#include <optional>

#include "bignum/DecToHex.h"
#include "bignum/HexToBytes.h"
#include "bignum/PowModBytes.h"
#include "primality/NumericError.h"

namespace velk {
namespace {

struct Operands {
  ByteNumber a;
  ByteNumber b;
  ByteNumber c;
  std::int32_t length = 0;
};

// Turns an unreadable operand into an invalid-argument error, so Prepare never goes on with a
// missing number.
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
  // The widest operand sets the length, and each size is checked against the 16-bit limit before
  // FitBytes changes any operand. Sizes of 3, 2 and 5 bytes all become 5.
  ops.length = ByteCount(ops.c);
  if (ByteCount(ops.b) > ops.length) ops.length = ByteCount(ops.b);
  if (ByteCount(ops.a) > ops.length) ops.length = ByteCount(ops.a);
  FitBytes(ops.c, ops.length);
  FitBytes(ops.b, ops.length);
  FitBytes(ops.a, ops.length);
  return ops;
}

}  // namespace

std::string PowModHex(std::string_view base, std::string_view exponent, std::string_view modulus,
                      YieldHook yield, TurnCounts* counts) {
  const Operands ops = Prepare(base, exponent, modulus);
  const ByteNumber r = PowModBytes(ops.a, ops.b, ops.c, ops.length, yield, counts);
  // The digits of BytesToHex(r) from the first one that is not "0".
  std::string text;
  text.reserve(2 * r.size());
  for (std::size_t i = 0; i < r.size(); ++i) {
    const std::uint8_t byte = r[i];
    // Zeros are skipped only while the text is empty, so bytes 00 05 03 give 503 and a zero result
    // gives an empty text.
    if (!text.empty() || (byte >> 4) != 0) text += kDigitTable[byte >> 4];
    if (!text.empty() || (byte & 15) != 0) text += kDigitTable[byte & 15];
  }
  return text;
}

namespace plain {

std::string PowModHex(std::string_view base, std::string_view exponent, std::string_view modulus,
                      YieldHook yield, TurnCounts* counts) {
  const Operands ops = Prepare(base, exponent, modulus);
  const ByteNumber r = plain::PowModBytes(ops.a, ops.b, ops.c, ops.length, yield, counts);
  const std::string t = BytesToHex(r);
  std::size_t position = 0;
  while (position < t.size() && t[position] == '0') ++position;
  return t.substr(position);
}

}  // namespace plain
}  // namespace velk
