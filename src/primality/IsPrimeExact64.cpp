#include "primality/IsPrimeExact64.h"

#include <algorithm>
#include <array>
#include <bit>

#include "bignum/ModArith64.h"
#include "number/IntegerSqrt.h"

namespace velk {
namespace {

// Arithmetic modulo an odd n < 2^64 on residues in [0, n), products in
// Montgomery form (x stands for x * 2^64 mod n). Sums, differences and
// halves are the same in either form, and so is zero.
class Modulus {
 public:
  explicit Modulus(std::uint64_t n) : n_(n) {
    const MontgomeryConstants c = MontgomeryConstantsFor(n);
    inverse_ = std::uint64_t{0} - c.negInverse;
    one_ = c.one;
  }

  std::uint64_t N() const { return n_; }
  std::uint64_t One() const { return one_; }

  // The helpers choose by value, not by branch: their conditions follow the
  // residues, which a branch predictor cannot guess.
  std::uint64_t Add(std::uint64_t a, std::uint64_t b) const {
    const std::uint64_t gap = n_ - b;  // a + b >= n exactly when a >= gap
    const std::uint64_t wrapped = a - gap;
    const std::uint64_t sum = a + b;
    return a >= gap ? wrapped : sum;
  }
  std::uint64_t Sub(std::uint64_t a, std::uint64_t b) const {
    const std::uint64_t difference = a - b;
    return difference + (a < b ? n_ : 0);
  }
  // x / 2 mod n: x itself when even, (x + n) / 2 when odd (n is odd).
  std::uint64_t Half(std::uint64_t x) const {
    return (x >> 1) + ((std::uint64_t{0} - (x & 1)) & ((n_ >> 1) + 1));
  }
  // a * b * 2^-64 mod n for a, b < n: the low words of a * b and of m * n
  // agree, so the result is the difference of the high words, in (-n, n).
  std::uint64_t Mul(std::uint64_t a, std::uint64_t b) const {
    const u128 t = static_cast<u128>(a) * b;
    const std::uint64_t m = static_cast<std::uint64_t>(t) * inverse_;
    const auto high = static_cast<std::uint64_t>(t >> 64);
    const auto mn = static_cast<std::uint64_t>((static_cast<u128>(m) * n_) >> 64);
    return Sub(high, mn);
  }
  // x times a small signed v, by doubling and adding (a few additions
  // instead of a product); FromSmall(v) is v in Montgomery form.
  std::uint64_t MulSmall(std::uint64_t x, std::int64_t v) const {
    std::uint64_t magnitude =
        v < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    std::uint64_t sum = 0;
    for (std::uint64_t power = x; magnitude != 0; magnitude >>= 1, power = Add(power, power)) {
      if ((magnitude & 1) != 0) sum = Add(sum, power);
    }
    return v < 0 ? Sub(0, sum) : sum;
  }
  std::uint64_t FromSmall(std::int64_t v) const { return MulSmall(one_, v); }

 private:
  std::uint64_t n_;
  std::uint64_t inverse_;  // n^-1 mod 2^64
  std::uint64_t one_;
};

// The Jacobi symbol (a / m) for odd m > 0 and 0 <= a < m, small numbers.
int Jacobi(std::uint32_t a, std::uint32_t m) {
  int result = 1;
  while (a != 0) {
    const int twos = std::countr_zero(a);
    a >>= twos;
    // (2 / m) is -1 for m = 3 or 5 mod 8.
    if ((twos & 1) != 0 && ((m & 7) == 3 || (m & 7) == 5)) result = -result;
    // Reciprocity: the sign turns when both are 3 mod 4.
    if ((a & 3) == 3 && (m & 3) == 3) result = -result;
    const std::uint32_t t = m % a;
    m = a;
    a = t;
  }
  return m == 1 ? result : 0;
}

// Selfridge's D for odd n > 2 that is not a square: the first of 5, -7, 9,
// -11, ... with (D / n) = -1. Each D is 1 mod 4, so (D / n) = (n / |D|) by
// reciprocity, one small remainder per candidate. 0 when a candidate shows
// a factor of n.
std::int64_t SelfridgeD(std::uint64_t n) {
  for (std::uint32_t magnitude = 5, sign = 0;; magnitude += 2, sign ^= 1) {
    const auto remainder = static_cast<std::uint32_t>(n % magnitude);
    const int j = Jacobi(remainder, magnitude);
    if (j == -1) return sign != 0 ? -std::int64_t{magnitude} : std::int64_t{magnitude};
    if (j == 0 && n != magnitude) return 0;  // gcd(n, |D|) > 1
  }
}

// The two halves of the test, run side by side: their chains of products
// are independent, so the processor overlaps them. Odd n > 2, not a square,
// with its D. With Q = -1 (D = 5) the powers of Q are signs, no products.
template <bool kQIsMinusOne>
bool StrongBaseTwoAndLucas(const Modulus& m, std::int64_t dValue) {
  const std::uint64_t n = m.N();
  const std::uint64_t one = m.One();
  const std::uint64_t minusOne = n - one;

  // Base 2: n - 1 = d2 * 2^s2, d2 odd; 2^d2 by squarings from the top bit
  // of d2, each further set bit a doubling (an addition), not a product.
  const int s2 = std::countr_zero(n - 1);
  const std::uint64_t d2 = (n - 1) >> s2;
  const int width2 = static_cast<int>(std::bit_width(d2));
  std::uint64_t x = m.Add(one, one);

  // Lucas, P = 1, Q = (1 - D) / 4: n + 1 = dL * 2^sL, dL odd (n + 1 does
  // not wrap: 2^64 - 1 is a multiple of 3). A = V_k, B = V_k+1 and Q^k from
  // k = 1, then k -> 2k or 2k + 1 for each further bit of dL:
  //   V_2k = V_k^2 - 2 Q^k, V_2k+1 = V_k V_k+1 - P Q^k,
  //   V_2k+2 = V_k+1^2 - 2 Q^k+1.
  const int sL = std::countr_zero(n + 1);
  const std::uint64_t dL = (n + 1) >> sL;
  const int widthL = static_cast<int>(std::bit_width(dL));
  const std::int64_t q = (1 - dValue) / 4;
  const std::uint64_t qForm = m.FromSmall(q);
  std::uint64_t a = one;                              // V_1 = P
  std::uint64_t b = m.Sub(one, m.Add(qForm, qForm));  // V_2 = P^2 - 2Q
  std::uint64_t qk = qForm;

  for (int step = 1; step < std::max(width2, widthL); ++step) {
    // Both ways of each step are computed and one is kept: the exponents'
    // bits are as good as random for a branch predictor.
    if (step < width2) {
      x = m.Mul(x, x);
      const std::uint64_t doubled = m.Add(x, x);
      x = ((d2 >> (width2 - 1 - step)) & 1) != 0 ? doubled : x;
    }
    if (step < widthL) {
      const bool bit = ((dL >> (widthL - 1 - step)) & 1) != 0;
      const std::uint64_t qkNext = kQIsMinusOne ? n - qk : m.MulSmall(qk, q);  // Q^k+1
      const std::uint64_t mixed = m.Sub(m.Mul(a, b), qk);                      // V_2k+1
      const std::uint64_t squared = bit ? b : a;
      const std::uint64_t subtrahend = bit ? qkNext : qk;
      const std::uint64_t even = m.Sub(m.Mul(squared, squared), m.Add(subtrahend, subtrahend));
      a = bit ? mixed : even;
      b = bit ? even : mixed;
      // Q^2k+1 = Q^k Q^k+1 and Q^2k = Q^k Q^k; with Q = -1 the sign of the parity.
      qk = kQIsMinusOne ? (bit ? minusOne : one) : m.Mul(qk, bit ? qkNext : qk);
    }
  }

  // Strong to base 2: 2^d2 = 1, or 2^(d2 * 2^r) = -1 for some r < s2.
  bool baseTwo = x == one || x == minusOne;
  for (int r = 1; r < s2 && !baseTwo; ++r) {
    x = m.Mul(x, x);
    if (x == one) break;
    baseTwo = x == minusOne;
  }
  if (!baseTwo) return false;
  // Strong Lucas: U_dL = 0, or V_(dL * 2^r) = 0 for some r < sL. As
  // D U_k = 2 V_k+1 - P V_k and D is prime to n ((D/n) = -1), U_dL = 0
  // exactly when 2 B = A.
  if (m.Add(b, b) == a || a == 0) return true;
  std::uint64_t v = a;
  for (int r = 1; r < sL; ++r) {
    v = m.Sub(m.Mul(v, v), m.Add(qk, qk));
    if (v == 0) return true;
    qk = m.Mul(qk, qk);
  }
  return false;
}

constexpr std::array<std::uint64_t, 15> kSmallPrimes = {2,  3,  5,  7,  11, 13, 17, 19,
                                                        23, 29, 31, 37, 41, 43, 47};

}  // namespace

bool IsPrimeExact64(std::uint64_t n) noexcept {
  if (n < 2) return false;
  for (const std::uint64_t p : kSmallPrimes) {
    if (n % p == 0) return n == p;
  }
  if (n < 53 * 53) return true;  // no factor up to its root
  const std::uint64_t root = IntegerSqrt(n);
  if (root * root == n) return false;
  const std::int64_t d = SelfridgeD(n);
  if (d == 0) return false;
  const Modulus m(n);
  return d == 5 ? StrongBaseTwoAndLucas<true>(m, d) : StrongBaseTwoAndLucas<false>(m, d);
}

}  // namespace velk
