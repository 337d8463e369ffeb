#include "bignum/PowModBytes.h"

#include <cstddef>

#include "bignum/ModArith64.h"
#include "bignum/MulModBytes.h"

namespace velk {

ByteNumber PowModBytes(const ByteNumber& base, const ByteNumber& exponent, const ByteNumber& m,
                       std::int32_t length, TurnCounts* counts) {
  RequireTurnOperands(length, base, exponent, m);
  std::uint64_t mv = 0;
  std::uint64_t bv = 0;
  if (m[0] != 0 || !BytesToU64(m, length, &mv) || mv < 2 || !BytesToU64(base, length, &bv) ||
      bv >= mv) {
    return PowModBytesPlain(base, exponent, m, length, counts);
  }
  const auto last = static_cast<std::size_t>(length - 1);
  auto bitAt = [&exponent, last](std::int64_t t) {
    const unsigned byte = exponent[last - static_cast<std::size_t>(t / 8)];
    return ((byte >> static_cast<unsigned>(t % 8)) & 1u) != 0;
  };
  const std::uint64_t r = PowMod64(bv, BitLength(exponent, length), bitAt, mv, counts);
  return U64ToBytes(r, length);
}

ByteNumber PowModBytesPlain(const ByteNumber& base, const ByteNumber& exponent, const ByteNumber& m,
                            std::int32_t length, TurnCounts* counts) {
  RequireTurnOperands(length, base, exponent, m);
  const auto last = static_cast<std::size_t>(length - 1);
  ByteNumber r(static_cast<std::size_t>(length));
  r[last] = 1;
  ByteNumber p = base;
  ByteNumber e = exponent;
  const std::int32_t turnLimit = 8 * length;
  for (std::int32_t turn = 1; turn <= turnLimit; ++turn) {
    if (counts != nullptr) ++counts->turns;
    if ((e[last] & 1u) != 0) {
      r = MulModBytesPlain(r, p, m, length);
      if (counts != nullptr) ++counts->products;
    }
    HalveBytes(e);
    if (IsZeroBytes(e, length)) break;
    p = MulModBytesPlain(p, p, m, length);
    if (counts != nullptr) ++counts->products;
  }
  return r;
}

}  // namespace velk
