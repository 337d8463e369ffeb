/*
 * Does schoolbook arithmetic in place on big-endian byte numbers. Adding and subtracting run from
 * the last byte to the first, as carries do, while halving runs the other way because its
 * remainder moves down. AddModBytes uses SubBytes for its single reduction.
 */
#include "bignum/BytePrimitives.h"

#include <cstddef>

#include "number/NumericError.h"

namespace velk {

void RequireCommonLength(std::int32_t length) {
  if (length > 32767) ThrowOverflow("common length beyond 16 bits");
  if (length < 1) ThrowInvalidArgument("common length below 1");
}

void AddModBytes(ByteNumber& p, const ByteNumber& q, const ByteNumber& m, std::int32_t length) {
  RequireCommonLength(length);
  RequireBytes(p, length);
  RequireBytes(q, length);
  RequireBytes(m, length);
  const auto n = static_cast<std::size_t>(length);
  std::uint8_t* pd = p.data();
  const std::uint8_t* qd = q.data();  // may be pd: each index is read before it is written
  const std::uint8_t* md = m.data();
  unsigned carry = 0;
  for (std::size_t i = n; i-- > 0;) {
    const unsigned s = unsigned{pd[i]} + unsigned{qd[i]} + carry;
    pd[i] = static_cast<std::uint8_t>(s & 255u);
    carry = s >> 8;
  }
  // Finds the first differing byte but stops at the last index, so equal numbers are reduced to 0.
  // With m = 00 07, 00 05 + 00 04 gives 00 09, then 00 02.
  std::size_t i = 0;
  while (i + 2 <= n && pd[i] == md[i]) ++i;
  if (pd[i] >= md[i]) SubBytes(p, m, length);
}

void SubBytes(ByteNumber& p, const ByteNumber& q, std::int32_t length) {
  RequireCommonLength(length);
  RequireBytes(p, length);
  RequireBytes(q, length);
  std::uint8_t* pd = p.data();
  const std::uint8_t* qd = q.data();
  int borrow = 0;
  for (auto i = static_cast<std::size_t>(length); i-- > 0;) {
    int d = int{pd[i]} - int{qd[i]} - borrow;
    borrow = d < 0 ? 1 : 0;
    if (d < 0) d += 256;
    pd[i] = static_cast<std::uint8_t>(d);
  }
}

void HalveBytes(ByteNumber& p) {
  std::uint8_t* pd = p.data();
  unsigned carry = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    // The carry is 256, above every bit of a byte, so OR adds it: 01 02 gives 00, then 258 / 2 =
    // 129, so 00 81.
    const unsigned t = carry | pd[i];
    pd[i] = static_cast<std::uint8_t>((t / 2) % 256);
    carry = (t & 1u) != 0 ? 256u : 0u;
  }
}

bool IsZeroBytes(const ByteNumber& p, std::int32_t length) {
  if (length <= 0) return true;
  RequireBytes(p, length);
  for (auto i = static_cast<std::size_t>(length); i-- > 0;) {
    if (p[i] != 0) return false;
  }
  return true;
}

}  // namespace velk
