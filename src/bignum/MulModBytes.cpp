#include "bignum/MulModBytes.h"

#include <algorithm>
#include <bit>
#include <cstddef>

#include "bignum/ModArith64.h"
#include "number/NumericError.h"

namespace velk {

void RequireTurnOperands(std::int32_t length, const ByteNumber& a, const ByteNumber& b,
                         const ByteNumber& m) {
  // The turn limit 8 * L is a signed 16-bit value.
  if (length > 4095) ThrowOverflow("turn limit beyond 16 bits");
  RequireCommonLength(length);
  RequireBytes(a, length);
  RequireBytes(b, length);
  RequireBytes(m, length);
}

bool BytesToU128(const ByteNumber& number, std::int32_t length, u128* value) {
  const auto n = static_cast<std::size_t>(length);
  u128 v = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if ((v >> 120) != 0) return false;
    v = (v << 8) | number[i];
  }
  *value = v;
  return true;
}

bool BytesToU64(const ByteNumber& number, std::int32_t length, std::uint64_t* value) {
  u128 v = 0;
  if (!BytesToU128(number, length, &v) || (v >> 64) != 0) return false;
  *value = static_cast<std::uint64_t>(v);
  return true;
}

ByteNumber U64ToBytes(std::uint64_t value, std::int32_t length) {
  ByteNumber number(static_cast<std::size_t>(length));
  for (auto i = static_cast<std::size_t>(length); i-- > 0 && value != 0;) {
    number[i] = static_cast<std::uint8_t>(value & 255u);
    value >>= 8;
  }
  return number;
}

std::int64_t BitLength(const ByteNumber& number, std::int32_t length) {
  const auto n = static_cast<std::size_t>(length);
  for (std::size_t i = 0; i < n; ++i) {
    if (number[i] != 0) {
      return static_cast<std::int64_t>(8 * (n - 1 - i)) + std::bit_width(unsigned{number[i]});
    }
  }
  return 0;
}

ByteNumber MulModBytes(const ByteNumber& x, const ByteNumber& y, const ByteNumber& m,
                       std::int32_t length, TurnCounts* counts) {
  RequireTurnOperands(length, x, y, m);
  std::uint64_t mv = 0;
  std::uint64_t yv = 0;
  u128 xv = 0;
  if (m[0] == 0 && BytesToU64(m, length, &mv) && BytesToU64(y, length, &yv) && yv < mv &&
      BytesToU128(x, length, &xv)) {
    if (counts != nullptr) counts->turns += std::max<std::int64_t>(1, BitLength(x, length));
    return U64ToBytes(MulMod64(static_cast<std::uint64_t>(xv % mv), yv, mv), length);
  }
  return MulModBytesPlain(x, y, m, length, counts);
}

ByteNumber MulModBytesPlain(const ByteNumber& x, const ByteNumber& y, const ByteNumber& m,
                            std::int32_t length, TurnCounts* counts) {
  RequireTurnOperands(length, x, y, m);
  const auto last = static_cast<std::size_t>(length - 1);
  ByteNumber s(static_cast<std::size_t>(length));
  ByteNumber xs = x;
  ByteNumber ys = y;
  const std::int32_t turnLimit = 8 * length;
  for (std::int32_t turn = 1; turn <= turnLimit; ++turn) {
    if (counts != nullptr) ++counts->turns;
    if ((xs[last] & 1u) != 0) AddModBytes(s, ys, m, length);
    HalveBytes(xs);
    if (IsZeroBytes(xs, length)) break;
    AddModBytes(ys, ys, m, length);
  }
  return s;
}

}  // namespace velk
