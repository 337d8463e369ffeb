// The 128-by-64-bit division every wide decimal step comes down to: one
// hardware instruction on x86-64, where the compiler would call a library
// routine for the full 128-bit division.
#pragma once

#include <cassert>
#include <cstdint>

namespace velk {

// (hi:lo) / d with the remainder in *rem. Requires hi < d, so that the
// quotient fits 64 bits.
inline std::uint64_t Div128By64(std::uint64_t hi, std::uint64_t lo, std::uint64_t d,
                                std::uint64_t* rem) noexcept {
  assert(hi < d);  // else the quotient overflows: a fault on x86-64
#if defined(__x86_64__)
  std::uint64_t q;
  std::uint64_t r;
  __asm__("divq %4" : "=a"(q), "=d"(r) : "a"(lo), "d"(hi), "rm"(d) : "cc");
  *rem = r;
  return q;
#else
  const unsigned __int128 n = (static_cast<unsigned __int128>(hi) << 64) | lo;
  *rem = static_cast<std::uint64_t>(n % d);
  return static_cast<std::uint64_t>(n / d);
#endif
}

// n / d for any 128-bit n: one 64-bit division when the quotient fits 64
// bits, else two.
inline unsigned __int128 DivU128ByU64(unsigned __int128 n, std::uint64_t d,
                                      std::uint64_t* rem) noexcept {
  const auto hi = static_cast<std::uint64_t>(n >> 64);
  if (hi < d) return Div128By64(hi, static_cast<std::uint64_t>(n), d, rem);
  const std::uint64_t qhi = hi / d;
  const std::uint64_t qlo = Div128By64(hi % d, static_cast<std::uint64_t>(n), d, rem);
  return (static_cast<unsigned __int128>(qhi) << 64) | qlo;
}

}  // namespace velk
