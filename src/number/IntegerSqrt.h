// The integer square root, shared by the sieves and the scan's square test.
#pragma once

#include <cstdint>

namespace velk {

// floor(sqrt(n)), exact for every 64-bit n.
std::uint64_t IntegerSqrt(std::uint64_t n) noexcept;

}  // namespace velk
