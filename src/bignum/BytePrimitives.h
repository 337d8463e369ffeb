// The four primitives the modular arithmetic is built from, on byte numbers
// of one common length L (bytes 0..L-1). Operands shorter than L throw
// NumericError kInvalidArgument before anything is changed; an L above 32767
// (not a 16-bit count) throws kOverflow, an L below 1 kInvalidArgument.
#pragma once

#include <cstdint>

#include "bignum/ByteNumber.h"

namespace velk {

// p = p + q, then minus m once when that sum is not below m. Exact modular
// addition when byte 0 of m is 0 and p, q < m; a carry out of byte 0 is
// dropped. q may be p itself (that is how a value is doubled).
void AddModBytes(ByteNumber& p, const ByteNumber& q, const ByteNumber& m, std::int32_t length);

// p = p - q modulo 256^L; a borrow out of byte 0 is dropped.
void SubBytes(ByteNumber& p, const ByteNumber& q, std::int32_t length);

// p = p div 2 over all bytes of p, whatever the common length.
void HalveBytes(ByteNumber& p);

// Whether bytes 0..L-1 are all 0; true at once for L <= 0.
bool IsZeroBytes(const ByteNumber& p, std::int32_t length);

// What a product or a power did, for tests and benchmarks.
struct TurnCounts {
  std::int64_t turns = 0;     // loop turns
  std::int64_t products = 0;  // MulModBytes calls (powers only)
};

// Throws for an L outside 1..32767 (see above).
void RequireCommonLength(std::int32_t length);

}  // namespace velk
