/*
 * Does multi-limb integer arithmetic by carrying from the lowest limb up for sums and products,
 * and working from the highest limb down for comparison and division. The in-place operations drop
 * a carry or borrow out of the top limb, so callers must keep values in range. DivMod builds on
 * the others: DivSmall for a one-limb divisor, otherwise ShiftLeft1, Compare and Sub, one bit at a
 * time.
 */
#include "number/WideUint.h"

#include "number/Div128By64.h"
#include "number/PowersOfTen.h"

namespace velk {

namespace {

using u64 = WideUint::u64;
using u128 = WideUint::u128;

}  // namespace

bool WideUint::IsZero() const noexcept {
  for (u64 l : limb_) {
    if (l != 0) return false;
  }
  return true;
}

bool WideUint::FitsU128() const noexcept {
  for (int i = 2; i < kLimbs; ++i) {
    if (limb_[i] != 0) return false;
  }
  return true;
}

int WideUint::BitLength() const noexcept {
  for (int i = kLimbs - 1; i >= 0; --i) {
    // The zero test also guards __builtin_clzll, which is undefined for 0. For 2^64, limb 1 holds
    // 1: 64 + (64 - 63) = 65.
    if (limb_[i] != 0) return i * 64 + (64 - __builtin_clzll(limb_[i]));
  }
  return 0;
}

void WideUint::MulSmall(u64 factor) noexcept {
  u64 carry = 0;
  for (u64& l : limb_) {
    // Cannot wrap: (2^64 - 1)^2 + (2^64 - 1) is below 2^128.
    const u128 p = u128{l} * factor + carry;
    l = static_cast<u64>(p);
    carry = static_cast<u64>(p >> 64);
  }
}

void WideUint::MulPow10(int exponent) noexcept {
  while (exponent > 0) {
    // 10^19 is the largest power of ten below 2^64; an exponent of 40 goes as 19, 19, 2. Zero or
    // less changes nothing.
    const int step = exponent < 19 ? exponent : 19;
    MulSmall(static_cast<u64>(kPow10.value[step]));
    exponent -= step;
  }
}

void WideUint::AddSmall(u64 addend) noexcept {
  for (u64& l : limb_) {
    const u64 before = l;
    l += addend;
    // A sum smaller than before has wrapped, so 1 carries on.
    if (l >= before) return;
    addend = 1;
  }
}

u64 WideUint::DivSmall(u64 divisor) noexcept {
  u64 rem = 0;
  for (int i = kLimbs - 1; i >= 0; --i) {
    // The quotient limb is 0 here, so leading zero limbs cost no division.
    if (rem == 0 && limb_[i] < divisor) {
      rem = limb_[i];
      limb_[i] = 0;
      continue;
    }
    // rem stays below divisor, so each quotient limb fits 64 bits.
    limb_[i] = Div128By64(rem, limb_[i], divisor, &rem);
  }
  return rem;
}

void WideUint::Add(const WideUint& other) noexcept {
  u64 carry = 0;
  for (int i = 0; i < kLimbs; ++i) {
    const u128 s = u128{limb_[i]} + other.limb_[i] + carry;
    limb_[i] = static_cast<u64>(s);
    carry = static_cast<u64>(s >> 64);
  }
}

void WideUint::Sub(const WideUint& other) noexcept {
  u64 borrow = 0;
  for (int i = 0; i < kLimbs; ++i) {
    const u64 a = limb_[i];
    const u64 b = other.limb_[i];
    const u64 d = a - b - borrow;
    // Equal limbs still borrow when a borrow comes in: 5 - 5 - 1 wraps to 2^64 - 1.
    borrow = (a < b || (a == b && borrow != 0)) ? 1 : 0;
    limb_[i] = d;
  }
}

void WideUint::ShiftLeft1() noexcept {
  // Top down, so limb_[i - 1] still has its old high bit.
  for (int i = kLimbs - 1; i > 0; --i) limb_[i] = (limb_[i] << 1) | (limb_[i - 1] >> 63);
  limb_[0] <<= 1;
}

WideUint WideUint::Mul(u128 a, u128 b) noexcept {
  const u64 a0 = static_cast<u64>(a);
  const u64 a1 = static_cast<u64>(a >> 64);
  const u64 b0 = static_cast<u64>(b);
  const u64 b1 = static_cast<u64>(b >> 64);
  WideUint r;
  const u128 p00 = u128{a0} * b0;
  const u128 p01 = u128{a0} * b1;
  const u128 p10 = u128{a1} * b0;
  const u128 p11 = u128{a1} * b1;
  r.limb_[0] = static_cast<u64>(p00);
  // Three values below 2^64, so mid cannot wrap; its upper half carries into high.
  u128 mid = (p00 >> 64) + static_cast<u64>(p01) + static_cast<u64>(p10);
  r.limb_[1] = static_cast<u64>(mid);
  u128 high = (mid >> 64) + (p01 >> 64) + (p10 >> 64) + static_cast<u64>(p11);
  r.limb_[2] = static_cast<u64>(high);
  r.limb_[3] = static_cast<u64>((high >> 64) + (p11 >> 64));
  return r;
}

int WideUint::Compare(const WideUint& a, const WideUint& b) noexcept {
  for (int i = kLimbs - 1; i >= 0; --i) {
    if (a.limb_[i] != b.limb_[i]) return a.limb_[i] < b.limb_[i] ? -1 : 1;
  }
  return 0;
}

void WideUint::DivMod(const WideUint& a, const WideUint& b, WideUint* quotient,
                      WideUint* remainder) noexcept {
  int top = kLimbs - 1;
  while (top > 0 && b.limb_[top] == 0) --top;
  if (top == 0) {
    // Single-limb divisor: limb-wise hardware division.
    WideUint q = a;
    const u64 r = q.DivSmall(b.limb_[0]);
    *quotient = q;
    *remainder = WideUint(u128{r});
    return;
  }
  // Wider divisors only come from rare operand shapes: plain shift-and-subtract.
  WideUint q;
  WideUint r;
  // r is below b before each shift, so below 2b after it, and one subtraction suffices.
  for (int bit = a.BitLength() - 1; bit >= 0; --bit) {
    r.ShiftLeft1();
    r.limb_[0] |= (a.limb_[bit / 64] >> (bit % 64)) & 1;
    if (Compare(r, b) >= 0) {
      r.Sub(b);
      q.limb_[bit / 64] |= u64{1} << (bit % 64);
    }
  }
  *quotient = q;
  *remainder = r;
}

}  // namespace velk
