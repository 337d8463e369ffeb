// IsPrimeExact64: a deterministic primality test for every 64-bit number,
// the confirmation that the randomised test asks for a number that passed
// all five of its trials.
//
// The Baillie-PSW test: a strong probable-prime test to base 2, then a
// strong Lucas probable-prime test with Selfridge's parameters (the first D
// of 5, -7, 9, -11, ... with Jacobi symbol (D/n) = -1, P = 1,
// Q = (1 - D) / 4). Sources: R. Baillie and S. S. Wagstaff Jr., "Lucas
// pseudoprimes", Math. Comp. 35 (1980) 1391-1417; C. Pomerance,
// J. L. Selfridge and S. S. Wagstaff Jr., "The pseudoprimes to 25 * 10^9",
// Math. Comp. 35 (1980) 1003-1026. No composite below 2^64 passes both:
// J. Feitsma's list of every base-2 strong pseudoprime below 2^64 (2009)
// has been run through the strong Lucas test, and each of them fails it
// (J. Gilchrist, 2013). So for n < 2^64 the answer is exact.
#pragma once

#include <cstdint>

namespace velk {

// Whether n is prime; exact for every n (0 and 1 are not prime).
bool IsPrimeExact64(std::uint64_t n) noexcept;

}  // namespace velk
