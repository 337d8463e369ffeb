// StrongTrial64: the strong trial of the randomised test for one odd n
// below 2^62, in Montgomery form built once per n.
//
// n - 1 = d * 2^s with d odd. A base a passes when a^d = 1 or
// a^(d * 2^k) = n - 1 for some k < s (mod n). The power a^d is taken once and
// the later exponents by squaring it, which gives the same values as raising
// a to each exponent anew. Products are reduced lazily into [0, 2n), which
// the bound n < 2^62 allows; only comparisons need the exact residue.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace velk {

class StrongTrial64 {
 public:
  static constexpr std::uint64_t kLimit = std::uint64_t{1} << 62;
  static constexpr std::size_t kLanes = 4;

  // n odd, 3 <= n < kLimit.
  explicit StrongTrial64(std::uint64_t n);

  std::uint64_t N() const { return n_; }
  std::uint64_t D() const { return d_; }
  int S() const { return s_; }

  // One trial, 1 <= a < n.
  bool Passes(std::uint64_t a) const;

  // Four trials with their powers taken side by side (independent chains
  // keep the multiplier busy): the index of the first base that fails, or
  // kLanes when all pass. Each base 1 <= a < n.
  std::size_t FirstFailure(const std::array<std::uint64_t, kLanes>& bases) const;

  // One trial each of up to kRunLanes numbers, their powers taken side by
  // side (independent chains, as above, but each with its own n):
  // passed[i] = trials[i].Passes(bases[i]) for i < count. Four lanes: eight
  // spill their state out of the registers and gain nothing near 2^53.
  static constexpr std::size_t kRunLanes = 4;
  static void PassesSideBySide(const StrongTrial64* trials, const std::uint64_t* bases,
                               std::size_t count, bool* passed);

 private:
  using u128 = unsigned __int128;

  // a * b * 2^-64 mod n, for a, b < 2n: the result is below 2n.
  std::uint64_t Mul(std::uint64_t a, std::uint64_t b) const {
    const u128 t = static_cast<u128>(a) * b;
    const std::uint64_t q = static_cast<std::uint64_t>(t) * negInverse_;
    return static_cast<std::uint64_t>((t + static_cast<u128>(q) * n_) >> 64);
  }
  std::uint64_t Exact(std::uint64_t x) const { return x >= n_ ? x - n_ : x; }
  // The strong trial's end, from x = a^d in Montgomery form (below 2n).
  bool PassesFrom(std::uint64_t x) const;
  std::uint64_t ToForm(std::uint64_t a) const { return Mul(a, rSquared_); }

  std::uint64_t n_;
  std::uint64_t d_;
  int s_;
  std::uint64_t negInverse_;  // -n^-1 mod 2^64
  std::uint64_t one_;         // 1 in Montgomery form: 2^64 mod n
  std::uint64_t minusOne_;    // n - 1 in Montgomery form: n - one_
  std::uint64_t rSquared_;    // 2^128 mod n
};

}  // namespace velk
