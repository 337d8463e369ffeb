// TextRouteCalls: what the literal text route of the randomised test
// (IsPrimeProbableText, velk-scan --plain) has done on this thread: its
// conversions to and from hexadecimal text, its powers, and their turns and
// products. Counted at link time: a suite that links velk_text_route_count
// has its calls of bignum's DecToHexPlain, PowModHexPlain and HexToDecPlain
// go through counting wrappers (ld --wrap), so the product keeps no count.
#pragma once

#include <cstdint>

namespace velk::testing {

struct TextRouteCalls {
  std::uint64_t decToHex = 0;
  std::uint64_t powModHex = 0;
  std::uint64_t hexToDec = 0;
  std::int64_t turns = 0;     // of the powers' loops
  std::int64_t products = 0;  // MulModBytes calls inside the powers
};

// The counts of this thread so far.
TextRouteCalls TextRouteCallsSoFar();

}  // namespace velk::testing
