// The decimal digits of an unsigned integer up to 128 bits, written forward
// from `first` with std::to_chars in 19-digit pieces: no leading zeros, "0"
// for 0. Returns the end of the digits; the buffer needs 39 characters.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstring>

#include "number/Div128By64.h"
#include "number/PowersOfTen.h"

namespace velk {

// Above 64 bits: two or three pieces, the lower ones padded to 19 digits.
inline char* WriteWideDigits(char* first, unsigned __int128 value) noexcept {
  constexpr auto kTenToThe19 = static_cast<std::uint64_t>(kPow10.value[19]);
  std::uint64_t pieces[3];
  int count = 0;
  while (value > ~std::uint64_t{0}) value = DivU128ByU64(value, kTenToThe19, &pieces[count++]);
  char* p = std::to_chars(first, first + 20, static_cast<std::uint64_t>(value)).ptr;
  while (count > 0) {
    char piece[20];
    const std::uint64_t low = pieces[--count];
    const auto length = static_cast<std::size_t>(std::to_chars(piece, piece + 20, low).ptr - piece);
    std::memset(p, '0', 19 - length);
    std::memcpy(p + 19 - length, piece, length);
    p += 19;
  }
  return p;
}

inline char* WriteDigits(char* first, unsigned __int128 value) noexcept {
  if (value <= ~std::uint64_t{0}) {
    return std::to_chars(first, first + 20, static_cast<std::uint64_t>(value)).ptr;
  }
  return WriteWideDigits(first, value);
}

}  // namespace velk
