// ZoneLimits: where the scan's primality zones meet. Below kProbableFrom
// trial division's verdict holds (the sieve gives it); from there on the
// randomised test decides.
#pragma once

namespace velk {

// From here up the randomised test decides primality.
inline constexpr double kProbableFrom = 1e12;

}  // namespace velk
