// MulModBytes: x * y mod m on byte numbers of the common length L, by
// doubling and adding over the bits of x from the least significant one,
// stopping once the bits left are all zero: max(1, bit length of x) turns.
// The operands are left unchanged; the result is a new L-byte number.
//
// An L above 4095 throws NumericError kOverflow (8 * L is a 16-bit limit);
// operands shorter than L throw kInvalidArgument.
//
// velk::MulModBytes takes a machine-word route when m fits 64 bits, byte 0
// of m is 0 and y < m, where double-and-add is exact; otherwise, and always
// in MulModBytesPlain, it runs the byte loop. Both give the same bytes and the
// same turn count.
#pragma once

#include <cstdint>

#include "bignum/ByteNumber.h"
#include "bignum/BytePrimitives.h"

namespace velk {

ByteNumber MulModBytes(const ByteNumber& x, const ByteNumber& y, const ByteNumber& m,
                       std::int32_t length, TurnCounts* counts = nullptr);

ByteNumber MulModBytesPlain(const ByteNumber& x, const ByteNumber& y, const ByteNumber& m,
                            std::int32_t length, TurnCounts* counts = nullptr);

// Shared by the products and the powers: L within 1..4095 (the turn limit
// 8 * L is 16-bit), and all three operands at least L bytes long.
void RequireTurnOperands(std::int32_t length, const ByteNumber& a, const ByteNumber& b,
                         const ByteNumber& m);

// The value of bytes 0..L-1 when it fits 64 bits.
bool BytesToU64(const ByteNumber& number, std::int32_t length, std::uint64_t* value);
// The value of bytes 0..L-1 when it fits 128 bits.
bool BytesToU128(const ByteNumber& number, std::int32_t length, unsigned __int128* value);
// The L-byte number of a value below 256^L.
ByteNumber U64ToBytes(std::uint64_t value, std::int32_t length);
// The bit length of bytes 0..L-1.
std::int64_t BitLength(const ByteNumber& number, std::int32_t length);

}  // namespace velk
