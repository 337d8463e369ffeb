// Exact modular products for moduli that fit 64 bits: the machine-word
// route the byte-number arithmetic takes when its preconditions hold. Only
// the value matters, so any exact method may be used.
#pragma once

#include <cassert>
#include <cstdint>

#include "bignum/BytePrimitives.h"
#include "number/Div128By64.h"

namespace velk {

using u128 = unsigned __int128;

inline std::uint64_t MulMod64(std::uint64_t a, std::uint64_t b, std::uint64_t m) {
  return static_cast<std::uint64_t>((static_cast<u128>(a) * b) % m);
}

// The constants of Montgomery form (R = 2^64) for an odd modulus m > 1: the
// one set-up of every Montgomery product here and in the strong trial.
struct MontgomeryConstants {
  std::uint64_t negInverse;  // -m^-1 mod 2^64
  std::uint64_t one;         // R mod m: 1 in Montgomery form
  std::uint64_t rSquared;    // R^2 mod m: a times it, reduced, is a in Montgomery form
};

inline MontgomeryConstants MontgomeryConstantsFor(std::uint64_t m) {
  assert((m & 1u) != 0 && m > 1);
  std::uint64_t inverse = m;  // right to 3 bits for odd m; each step doubles that
  for (int i = 0; i < 5; ++i) inverse *= 2 - m * inverse;
  const std::uint64_t one = (~m + 1) % m;  // 2^64 mod m
  // R^2 mod m = (R mod m) * 2^64 mod m: one division, whose quotient fits
  // 64 bits as one < m.
  std::uint64_t rSquared = 0;
  Div128By64(one, 0, m, &rSquared);
  return MontgomeryConstants{~inverse + 1, one, rSquared};
}

// Montgomery form for an odd modulus below 2^63: a product costs three
// word multiplications instead of a 128-bit division.
class Montgomery64 {
 public:
  static bool Suits(std::uint64_t m) {
    return (m & 1u) != 0 && m > 1 && m < (std::uint64_t{1} << 63);
  }

  explicit Montgomery64(std::uint64_t m) : m_(m) {
    const MontgomeryConstants c = MontgomeryConstantsFor(m);
    negInverse_ = c.negInverse;
    one_ = c.one;
    rSquared_ = c.rSquared;
  }

  std::uint64_t One() const { return one_; }
  // a < m into Montgomery form.
  std::uint64_t To(std::uint64_t a) const { return Mul(a, rSquared_); }
  std::uint64_t From(std::uint64_t a) const { return Reduce(a); }
  std::uint64_t Mul(std::uint64_t a, std::uint64_t b) const {
    return Reduce(static_cast<u128>(a) * b);
  }

 private:
  // t * 2^-64 mod m for t < m * 2^64; the sum below stays under 2^128 as m < 2^63.
  std::uint64_t Reduce(u128 t) const {
    const std::uint64_t q = static_cast<std::uint64_t>(t) * negInverse_;
    const auto r = static_cast<std::uint64_t>((t + static_cast<u128>(q) * m_) >> 64);
    return r >= m_ ? r - m_ : r;
  }

  std::uint64_t m_;
  std::uint64_t negInverse_;
  std::uint64_t one_;
  std::uint64_t rSquared_;
};

// base^e mod m for m >= 2 and base < m, square-and-multiply from the least
// significant bit in the order of the byte loop: `bitAt(t)` is bit t of the
// exponent, `bits` its bit length. Makes max(1, bits) turns.
template <typename BitAt>
std::uint64_t PowMod64(std::uint64_t base, std::int64_t bits, BitAt bitAt, std::uint64_t m,
                       TurnCounts* counts) {
  const std::int64_t turns = bits > 0 ? bits : 1;
  auto loop = [&](std::uint64_t one, std::uint64_t p, auto mul) {
    std::uint64_t r = one;
    for (std::int64_t t = 0; t < turns; ++t) {
      if (bitAt(t)) {
        r = mul(r, p);
        if (counts != nullptr) ++counts->products;
      }
      if (t + 1 >= turns) break;
      p = mul(p, p);
      if (counts != nullptr) ++counts->products;
    }
    return r;
  };
  if (counts != nullptr) counts->turns += turns;
  if (Montgomery64::Suits(m)) {
    const Montgomery64 mont(m);
    return mont.From(loop(mont.One(), mont.To(base),
                          [&mont](std::uint64_t a, std::uint64_t b) { return mont.Mul(a, b); }));
  }
  return loop(std::uint64_t{1}, base,
              [m](std::uint64_t a, std::uint64_t b) { return MulMod64(a, b, m); });
}

}  // namespace velk
