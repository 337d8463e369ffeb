/*
 * Raises a big-endian byte number to a power modulo another, scanning the exponent from its lowest
 * bit. When modulus and base fit machine words and the base is below the modulus, one loop runs
 * with the multiplication passed in; other inputs go to the byte-array version in plain. Both make
 * the same turns, products and yields, so the counts do not depend on the route.
 */
#include "bignum/PowModBytes.h"

#include <cstddef>

#include "bignum/ModArith64.h"
#include "bignum/MulModBytes.h"

namespace velk {
namespace {

// The turns of the byte loop with the products done by `mul`: the same
// order of multiplications, squarings and yields.
template <typename Mul>
std::uint64_t PowerLoop(std::uint64_t one, std::uint64_t base, const ByteNumber& exponent,
                        std::int32_t length, YieldHook yield, TurnCounts* counts, Mul mul) {
  const std::int64_t bits = BitLength(exponent, length);
  // A zero exponent still takes one turn, as the byte version tests for zero only after halving.
  // Exponent 5 (binary 101) takes 3 turns, 4 products and 2 yields.
  const std::int64_t turns = bits > 0 ? bits : 1;
  const auto last = static_cast<std::size_t>(length - 1);
  std::uint64_t r = one;
  std::uint64_t p = base;
  for (std::int64_t t = 0; t < turns; ++t) {
    const auto byte = exponent[last - static_cast<std::size_t>(t / 8)];
    if (((byte >> (t % 8)) & 1u) != 0) {
      r = mul(r, p);
      if (counts != nullptr) ++counts->products;
    }
    // Leaving before the squaring spares the last turn a product and a yield that nothing would
    // use.
    if (t + 1 >= turns) break;
    p = mul(p, p);
    if (counts != nullptr) ++counts->products;
    yield();
  }
  if (counts != nullptr) counts->turns += turns;
  return r;
}

}  // namespace

ByteNumber PowModBytes(const ByteNumber& base, const ByteNumber& exponent, const ByteNumber& m,
                       std::int32_t length, YieldHook yield, TurnCounts* counts) {
  RequireTurnLength(length);
  RequireBytes(base, length);
  RequireBytes(exponent, length);
  RequireBytes(m, length);
  std::uint64_t mv = 0;
  std::uint64_t bv = 0;
  // A base not below the modulus is left to the byte version rather than reduced here.
  if (m[0] != 0 || !BytesToU64(m, length, &mv) || mv < 2 || !BytesToU64(base, length, &bv) ||
      bv >= mv) {
    return plain::PowModBytes(base, exponent, m, length, yield, counts);
  }
  std::uint64_t r = 0;
  if (Montgomery64::Suits(mv)) {
    const Montgomery64 mont(mv);
    // The starting one and the base both enter Montgomery form, Mul stays in it, and From converts
    // only the final result.
    r = mont.From(PowerLoop(mont.To(1), mont.To(bv), exponent, length, yield, counts,
                            [&mont](std::uint64_t a, std::uint64_t b) { return mont.Mul(a, b); }));
  } else {
    r = PowerLoop(1, bv, exponent, length, yield, counts,
                  [mv](std::uint64_t a, std::uint64_t b) { return MulMod64(a, b, mv); });
  }
  return U64ToBytes(r, length);
}

namespace plain {

ByteNumber PowModBytes(const ByteNumber& base, const ByteNumber& exponent, const ByteNumber& m,
                       std::int32_t length, YieldHook yield, TurnCounts* counts) {
  RequireTurnLength(length);
  RequireBytes(base, length);
  RequireBytes(exponent, length);
  RequireBytes(m, length);
  const auto last = static_cast<std::size_t>(length - 1);
  ByteNumber r(static_cast<std::size_t>(length));
  r[last] = 1;
  ByteNumber p = base;
  ByteNumber e = exponent;
  const std::int32_t turnLimit = 8 * length;
  for (std::int32_t turn = 1; turn <= turnLimit; ++turn) {
    if (counts != nullptr) ++counts->turns;
    if ((e[last] & 1u) != 0) {
      r = plain::MulModBytes(r, p, m, length);
      if (counts != nullptr) ++counts->products;
    }
    HalveBytes(e);
    if (IsZeroBytes(e, length)) break;
    p = plain::MulModBytes(p, p, m, length);
    if (counts != nullptr) ++counts->products;
    yield();
  }
  return r;
}

}  // namespace plain
}  // namespace velk
