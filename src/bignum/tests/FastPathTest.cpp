// The machine-word routes against the byte loops they replace, and the
// modular power against Boost.Multiprecision, on seeded random operands of
// the lengths the randomised test produces (6 to 13 bytes) and a few more.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "bignum/HexToBytes.h"
#include "bignum/MulModBytes.h"
#include "bignum/PowModBytes.h"
#include "bignum/PowModHex.h"
#include "bignum/tests/TestSupport.h"

namespace velk {
namespace {

using testing::BigInt;
using testing::BytesOf;
using testing::HexOf;
using testing::RandomBelowOrEqual;
using testing::RandomBits;
using testing::ValueOf;

// A modulus for an L-byte operation: byte 0 zero, mostly within 64 bits
// (odd and even, below and above 2^63), sometimes wider.
BigInt RandomModulus(std::mt19937_64& rng, int length) {
  const int maxBits = 8 * (length - 1);
  const int bits = std::uniform_int_distribution<int>(2, maxBits)(rng);
  BigInt m = RandomBits(rng, bits);
  if (rng() % 3 == 0) m |= 1;
  return m;
}

TEST(FastPath, MulModBytesMatchesTheByteLoop) {
  std::mt19937_64 rng(20261222);
  for (int i = 0; i < 4000; ++i) {
    const int length = std::uniform_int_distribution<int>(2, 13)(rng);
    const BigInt m = RandomModulus(rng, length);
    // Any first factor; the second below the modulus, except now and then,
    // where the fast route must step aside.
    const BigInt x = RandomBelowOrEqual(rng, 0, (BigInt(1) << (8 * length)) - 1);
    const BigInt y = i % 10 == 9 ? RandomBelowOrEqual(rng, m, (BigInt(1) << (8 * (length - 1))) - 1)
                                 : RandomBelowOrEqual(rng, 0, m - 1);
    const ByteNumber xb = BytesOf(x, static_cast<std::size_t>(length));
    const ByteNumber yb = BytesOf(y, static_cast<std::size_t>(length));
    const ByteNumber mb = BytesOf(m, static_cast<std::size_t>(length));
    SCOPED_TRACE(xb.ToString() + " * " + yb.ToString() + " mod " + mb.ToString());
    TurnCounts fastTurns;
    TurnCounts plainTurns;
    const ByteNumber fast = MulModBytes(xb, yb, mb, length, &fastTurns);
    const ByteNumber slow = MulModBytesPlain(xb, yb, mb, length, &plainTurns);
    ASSERT_EQ(fast, slow);
    ASSERT_EQ(fastTurns.turns, plainTurns.turns);
    if (y < m) {
      ASSERT_EQ(ValueOf(fast), x * y % m);
    }
  }
}

TEST(FastPath, PowModBytesMatchesTheByteLoop) {
  std::mt19937_64 rng(4242);
  for (int i = 0; i < 600; ++i) {
    const int length = std::uniform_int_distribution<int>(2, 10)(rng);
    const BigInt m = RandomModulus(rng, length);
    const BigInt base = RandomBelowOrEqual(rng, 0, m - 1);
    const int exponentBits = std::uniform_int_distribution<int>(0, 8 * length)(rng);
    const BigInt e = RandomBits(rng, exponentBits);
    const auto n = static_cast<std::size_t>(length);
    const ByteNumber bb = BytesOf(base, n);
    const ByteNumber eb = BytesOf(e, n);
    const ByteNumber mb = BytesOf(m, n);
    SCOPED_TRACE(bb.ToString() + " ^ " + eb.ToString() + " mod " + mb.ToString());
    TurnCounts fastCounts;
    TurnCounts plainCounts;
    const ByteNumber fast = PowModBytes(bb, eb, mb, length, &fastCounts);
    const ByteNumber slow = PowModBytesPlain(bb, eb, mb, length, &plainCounts);
    ASSERT_EQ(fast, slow);
    ASSERT_EQ(fastCounts.turns, plainCounts.turns);
    ASSERT_EQ(fastCounts.turns, exponentBits > 0 ? exponentBits : 1);
    ASSERT_EQ(fastCounts.products, plainCounts.products);
    if (m >= 2) {
      ASSERT_EQ(ValueOf(fast), boost::multiprecision::powm(base, e, m));
    }
  }
}

// Operands as the randomised test makes them: a modulus of 5 to 12
// significant bytes (6 to 13 after HexToBytes), a base from 1 to m - 1 and
// an exponent from 1 to m - 1.
struct HexOperands {
  BigInt base;
  BigInt exponent;
  BigInt modulus;
};

HexOperands RandomHexOperands(std::mt19937_64& rng, int minBytes, int maxBytes) {
  const int bytes = std::uniform_int_distribution<int>(minBytes, maxBytes)(rng);
  HexOperands ops;
  ops.modulus = RandomBits(rng, 8 * bytes - static_cast<int>(rng() % 8));
  if (ops.modulus < 3) ops.modulus = 3;
  if (rng() % 2 == 0) ops.modulus |= 1;
  ops.base = RandomBelowOrEqual(rng, 1, ops.modulus - 1);
  ops.exponent = RandomBelowOrEqual(rng, 1, ops.modulus - 1);
  return ops;
}

TEST(FastPath, PowModHexMatchesAnIndependentPower) {
  struct Case {
    const char* name;
    unsigned seed;
    int minBytes, maxBytes, count;
  };
  // Moduli beyond 64 bits take the byte loop; fewer cases, as it is slow.
  const Case cases[] = {{"MachineWordModuli", 777, 5, 8, 5000}, {"WideModuli", 778, 9, 12, 600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937_64 rng(c.seed);
    for (int i = 0; i < c.count; ++i) {
      const HexOperands ops = RandomHexOperands(rng, c.minBytes, c.maxBytes);
      const std::string b = HexOf(ops.base), e = HexOf(ops.exponent), m = HexOf(ops.modulus);
      SCOPED_TRACE(b + " ^ " + e + " mod " + m);
      ASSERT_EQ(PowModHex(b, e, m),
                HexOf(boost::multiprecision::powm(ops.base, ops.exponent, ops.modulus)));
    }
  }
}

TEST(FastPath, PlainPowModHexMatchesFastOneWithItsTurns) {
  std::mt19937_64 rng(779);
  for (int i = 0; i < 400; ++i) {
    const HexOperands ops = RandomHexOperands(rng, 5, 8);
    const std::string b = HexOf(ops.base), e = HexOf(ops.exponent), m = HexOf(ops.modulus);
    SCOPED_TRACE(b + " ^ " + e + " mod " + m);
    TurnCounts fastCounts;
    TurnCounts plainCounts;
    ASSERT_EQ(PowModHex(b, e, m, &fastCounts), PowModHexPlain(b, e, m, &plainCounts));
    ASSERT_EQ(fastCounts.turns, plainCounts.turns);
    ASSERT_EQ(fastCounts.products, plainCounts.products);
  }
}

// Bytes beyond the common length are carried along by the halvings but never
// read: both routes must ignore them alike.
ByteNumber WithTail(ByteNumber number, std::mt19937_64& rng) {
  const std::size_t length = number.size();
  number.Resize(length + 1 + rng() % 20);
  for (std::size_t i = length; i < number.size(); ++i) number[i] = static_cast<std::uint8_t>(rng());
  return number;
}

TEST(FastPath, LongerOperandsActAsTheirFirstLBytes) {
  std::mt19937_64 rng(5150);
  for (int i = 0; i < 500; ++i) {
    const int length = std::uniform_int_distribution<int>(2, 9)(rng);
    const auto n = static_cast<std::size_t>(length);
    const BigInt m = RandomModulus(rng, length);
    const ByteNumber mb = WithTail(BytesOf(m, n), rng);
    const ByteNumber xb = WithTail(BytesOf(RandomBelowOrEqual(rng, 0, m - 1), n), rng);
    const ByteNumber yb = WithTail(BytesOf(RandomBelowOrEqual(rng, 0, m - 1), n), rng);
    const ByteNumber eb =
        WithTail(BytesOf(RandomBits(rng, static_cast<int>(rng() % (8 * n))), n), rng);
    SCOPED_TRACE(xb.ToString() + " / " + yb.ToString() + " / " + eb.ToString() + " mod " +
                 mb.ToString());
    TurnCounts fastTurns;
    TurnCounts plainTurns;
    ASSERT_EQ(MulModBytes(xb, yb, mb, length, &fastTurns),
              MulModBytesPlain(xb, yb, mb, length, &plainTurns));
    ASSERT_EQ(fastTurns.turns, plainTurns.turns);
    TurnCounts fastPowers;
    TurnCounts plainPowers;
    ASSERT_EQ(PowModBytes(xb, eb, mb, length, &fastPowers),
              PowModBytesPlain(xb, eb, mb, length, &plainPowers));
    ASSERT_EQ(fastPowers.turns, plainPowers.turns);
    ASSERT_EQ(fastPowers.products, plainPowers.products);
  }
}

}  // namespace
}  // namespace velk
