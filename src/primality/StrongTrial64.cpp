#include "primality/StrongTrial64.h"

#include <bit>
#include <cassert>
#include <cstddef>

#include "bignum/ModArith64.h"

namespace velk {

StrongTrial64::StrongTrial64(std::uint64_t n) : n_(n) {
  assert((n & 1u) != 0 && n >= 3 && n < kLimit);
  const std::uint64_t nMinusOne = n - 1;
  s_ = std::countr_zero(nMinusOne);
  d_ = nMinusOne >> s_;
  const MontgomeryConstants c = MontgomeryConstantsFor(n);
  negInverse_ = c.negInverse;
  one_ = c.one;
  minusOne_ = n - one_;
  rSquared_ = c.rSquared;
}

// x = a^d in Montgomery form (below 2n); the rest of the chain by squaring.
// Leaves at the first 1 after the start: it squares to 1 for good.
bool StrongTrial64::Passes(std::uint64_t a) const {
  std::uint64_t p = ToForm(a);
  std::uint64_t x = p;  // d is odd: its lowest bit is taken here
  for (std::uint64_t e = d_ >> 1; e != 0; e >>= 1) {
    p = Mul(p, p);
    const std::uint64_t product = Mul(x, p);
    x = (e & 1) != 0 ? product : x;
  }
  std::uint64_t exact = Exact(x);
  if (exact == one_ || exact == minusOne_) return true;
  for (int k = 1; k < s_; ++k) {
    x = Mul(x, x);
    exact = Exact(x);
    if (exact == minusOne_) return true;
    if (exact == one_) return false;
  }
  return false;
}

std::size_t StrongTrial64::FirstFailure(const std::array<std::uint64_t, kLanes>& bases) const {
  std::array<std::uint64_t, kLanes> p{};
  std::array<std::uint64_t, kLanes> x{};
#pragma GCC unroll 4
  for (std::size_t l = 0; l < kLanes; ++l) {
    p[l] = ToForm(bases[l]);
    x[l] = p[l];
  }
  for (std::uint64_t e = d_ >> 1; e != 0; e >>= 1) {
    const bool bit = (e & 1) != 0;
#pragma GCC unroll 4
    for (std::size_t l = 0; l < kLanes; ++l) {
      p[l] = Mul(p[l], p[l]);
      const std::uint64_t product = Mul(x[l], p[l]);
      x[l] = bit ? product : x[l];
    }
  }
  for (std::size_t l = 0; l < kLanes; ++l) {
    std::uint64_t v = x[l];
    std::uint64_t exact = Exact(v);
    bool passed = exact == one_ || exact == minusOne_;
    for (int k = 1; k < s_ && !passed; ++k) {
      v = Mul(v, v);
      exact = Exact(v);
      if (exact == one_) break;
      passed = exact == minusOne_;
    }
    if (!passed) return l;
  }
  return kLanes;
}

}  // namespace velk
