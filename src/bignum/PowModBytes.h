// PowModBytes: base^exponent mod m on byte numbers of the common length L,
// by squaring and multiplying over the bits of the exponent from the least
// significant one, stopping once the bits left are all zero. An exponent of
// bit length b takes max(1, b) turns. The operands are left unchanged; the
// result is a new L-byte number.
//
// An L above 4095 throws NumericError kOverflow before the first turn;
// operands shorter than L throw kInvalidArgument.
//
// velk::PowModBytes takes a machine-word route when m fits 64 bits, byte 0
// of m is 0, m >= 2 and base < m, where the byte loop is exact; otherwise,
// and always in PowModBytesPlain, it runs the byte loop. Both give the same
// bytes, turns and products.
#pragma once

#include <cstdint>

#include "bignum/ByteNumber.h"
#include "bignum/BytePrimitives.h"

namespace velk {

ByteNumber PowModBytes(const ByteNumber& base, const ByteNumber& exponent, const ByteNumber& m,
                       std::int32_t length, TurnCounts* counts = nullptr);

ByteNumber PowModBytesPlain(const ByteNumber& base, const ByteNumber& exponent, const ByteNumber& m,
                            std::int32_t length, TurnCounts* counts = nullptr);

}  // namespace velk
