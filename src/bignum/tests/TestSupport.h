// Helpers shared by the bignum tests: moving values between byte numbers
// and Boost.Multiprecision integers (the independent oracle).
#pragma once

#include <gtest/gtest.h>

#include <boost/multiprecision/cpp_int.hpp>
#include <cstdint>
#include <random>
#include <string>

#include "bignum/ByteNumber.h"
#include "number/NumericError.h"
#include "testing/ExpectNumericError.h"

namespace velk::testing {

using BigInt = boost::multiprecision::cpp_int;

inline BigInt ValueOf(const ByteNumber& number) {
  BigInt v = 0;
  for (std::size_t i = 0; i < number.size(); ++i) v = (v << 8) | number[i];
  return v;
}

inline ByteNumber BytesOf(BigInt v, std::size_t length) {
  ByteNumber number(length);
  for (std::size_t i = length; i-- > 0;) {
    number[i] = static_cast<std::uint8_t>(static_cast<unsigned>(v & 255));
    v >>= 8;
  }
  return number;
}

// Upper-case digits without leading zeros; the empty text for 0.
inline std::string HexOf(const BigInt& v) {
  if (v == 0) return {};
  std::string text;
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (BigInt rest = v; rest != 0; rest >>= 4) {
    text.insert(text.begin(), kDigits[static_cast<unsigned>(rest & 15)]);
  }
  return text;
}

// A value of exactly `bits` bits (0 gives 0).
inline BigInt RandomBits(std::mt19937_64& rng, int bits) {
  if (bits <= 0) return 0;
  BigInt v = 0;
  for (int i = 0; i < bits; i += 64) v = (v << 64) | BigInt(rng());
  v &= (BigInt(1) << bits) - 1;
  v |= BigInt(1) << (bits - 1);
  return v;
}

// A value in [lo, hi].
inline BigInt RandomBelowOrEqual(std::mt19937_64& rng, const BigInt& lo, const BigInt& hi) {
  const BigInt span = hi - lo + 1;
  BigInt v = 0;
  for (int i = 0; i < 3; ++i) v = (v << 64) | BigInt(rng());
  return lo + v % span;
}

}  // namespace velk::testing
