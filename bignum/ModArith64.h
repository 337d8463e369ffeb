// Exact modular products for moduli that fit 64 bits: the machine-word
// route the byte-number arithmetic takes when its preconditions hold. Only
// the value matters, so any exact method may be used.
#pragma once

#include <cstdint>

namespace velk {

using u128 = unsigned __int128;

inline std::uint64_t MulMod64(std::uint64_t a, std::uint64_t b, std::uint64_t m) {
  return static_cast<std::uint64_t>((static_cast<u128>(a) * b) % m);
}

// Montgomery form for an odd modulus below 2^63: a product costs three
// word multiplications instead of a 128-bit division.
class Montgomery64 {
 public:
  static bool Suits(std::uint64_t m) {
    return (m & 1u) != 0 && m > 1 && m < (std::uint64_t{1} << 63);
  }

  explicit Montgomery64(std::uint64_t m) : m_(m) {
    std::uint64_t inverse = m;  // correct to 3 bits for odd m; each step doubles that
    for (int i = 0; i < 5; ++i) inverse *= 2 - m * inverse;
    negInverse_ = ~inverse + 1;
  }

  std::uint64_t To(std::uint64_t a) const {
    return static_cast<std::uint64_t>((static_cast<u128>(a % m_) << 64) % m_);
  }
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
};

}  // namespace velk
