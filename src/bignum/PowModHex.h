// PowModHex: base^exponent mod modulus on hexadecimal texts, through byte
// numbers of one common length (the longest of the three). Returns plain
// hexadecimal text: no leading zeros, the empty text for 0.
//
// A text that is not hexadecimal throws NumericError kInvalidArgument; a
// byte count above 32767 throws kOverflow.
//
// velk::PowModHex uses the fast PowModBytes and writes the digits of the
// result directly; PowModHexPlain follows the byte route literally.
#pragma once

#include <string>
#include <string_view>

#include "bignum/BytePrimitives.h"

namespace velk {

std::string PowModHex(std::string_view base, std::string_view exponent, std::string_view modulus,
                      TurnCounts* counts = nullptr);

std::string PowModHexPlain(std::string_view base, std::string_view exponent,
                           std::string_view modulus, TurnCounts* counts = nullptr);

}  // namespace velk
