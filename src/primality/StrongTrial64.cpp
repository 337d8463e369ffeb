#include "primality/StrongTrial64.h"

#include <array>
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
  return PassesFrom(x);
}

bool StrongTrial64::PassesFrom(std::uint64_t x) const {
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

void StrongTrial64::PassesSideBySide(const StrongTrial64* trials, const std::uint64_t* bases,
                                     std::size_t count, bool* passed) {
  // Lanes past count repeat the first number (their answers are dropped),
  // so that every step has all kRunLanes chains in flight.
  std::array<const StrongTrial64*, kRunLanes> t{};
  std::array<std::uint64_t, kRunLanes> p{};
  std::array<std::uint64_t, kRunLanes> x{};
  std::array<std::uint64_t, kRunLanes> e{};
  std::uint64_t longest = 0;
  for (std::size_t l = 0; l < kRunLanes; ++l) {
    const std::size_t from = l < count ? l : 0;
    t[l] = &trials[from];
    p[l] = t[l]->ToForm(bases[from]);
    x[l] = p[l];  // d is odd: its lowest bit is taken here
    e[l] = t[l]->d_ >> 1;
    longest |= e[l];
  }
  // As many steps as the longest exponent has bits; a lane whose exponent
  // is used up keeps its x.
  for (; longest != 0; longest >>= 1) {
#pragma GCC unroll 4
    for (std::size_t l = 0; l < kRunLanes; ++l) {
      p[l] = t[l]->Mul(p[l], p[l]);
      const std::uint64_t product = t[l]->Mul(x[l], p[l]);
      x[l] = (e[l] & 1) != 0 ? product : x[l];
      e[l] >>= 1;
    }
  }
  for (std::size_t l = 0; l < count; ++l) passed[l] = trials[l].PassesFrom(x[l]);
}

}  // namespace velk
