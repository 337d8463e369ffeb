// NumberLimits: the limits where the zones of the number model meet,
// written here once for every layer. Each is an integer that a double holds
// exactly, so a double compares with it exactly (negate the double form,
// static_cast<double>(limit), never the unsigned one).
#pragma once

#include <cstdint>

namespace velk {

// 2^53: every integer of smaller magnitude is a double, the next one is
// not. The scan's double counter steps by one strictly between -2^53 and
// 2^53, so a pass's last number lies below it; whole doubles below it are
// written as their digits.
inline constexpr std::uint64_t kExactIntegerLimit = std::uint64_t{1} << 53;

// 10^12: trial division's verdict holds below it (a sieve gives it); from
// it up the randomised test decides, wherever no exact sieve covers the
// range.
inline constexpr std::uint64_t kProbableFrom = 1'000'000'000'000;

// 10^15: a whole double below it takes at most 15 digits and is written
// positionally in the 15-digit text form; from it the text takes its
// exponent form (1E+15).
inline constexpr std::uint64_t kDigitsLimit = 1'000'000'000'000'000;

static_assert(static_cast<double>(kExactIntegerLimit) == 9007199254740992.0);
static_assert(static_cast<double>(kProbableFrom) == 1e12);
static_assert(static_cast<double>(kDigitsLimit) == 1e15);

}  // namespace velk
