/*
 * Decides primality of 64-bit integers in two ways, by plain division and by strong trials to
 * fixed bases. The second goes from IsPrimeByFixedBases through PassesStrongTrial to PowMod, whose
 * products MulMod reduces in 128 bits. StrongLiarRich picks the prime factors of its composites by
 * division.
 */
#include "testing/PrimeOracles.h"

namespace velk::testing {

namespace {

using u128 = unsigned __int128;

std::uint64_t MulMod(std::uint64_t a, std::uint64_t b, std::uint64_t n) {
  return static_cast<std::uint64_t>(static_cast<u128>(a) * b % n);
}

std::uint64_t PowMod(std::uint64_t base, std::uint64_t e, std::uint64_t n) {
  std::uint64_t r = 1;
  for (base %= n; e != 0; e >>= 1, base = MulMod(base, base, n)) {
    if ((e & 1) != 0) r = MulMod(r, base, n);
  }
  return r;
}

constexpr std::uint64_t kPrimes[] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37};
// Below this the strong test to the bases 2..13 has no pseudoprime.
constexpr std::uint64_t kSixBasesBound = 3474749660383ull;

}  // namespace

bool IsPrimeByDivision(std::uint64_t n) {
  if (n < 2) return false;
  if (n % 2 == 0) return n == 2;
  // Comparing with n / d avoids an overflowing d * d; for 49, d = 7 is still tried, as 7 <= 7.
  for (std::uint64_t d = 3; d <= n / d; d += 2) {
    if (n % d == 0) return false;
  }
  return true;
}

bool HasFactorUpTo(std::uint64_t n, std::uint64_t limit) {
  if (n % 2 == 0) return true;
  for (std::uint64_t d = 3; d <= limit && d <= n / d; d += 2) {
    if (n % d == 0) return true;
  }
  return false;
}

bool PassesStrongTrial(std::uint64_t n, std::uint64_t a) {
  std::uint64_t d = n - 1;
  int s = 0;
  while (d % 2 == 0) {
    d /= 2;
    ++s;
  }
  for (int k = 0; k < s; ++k) {
    // For n = 13, a = 2: d = 3 and s = 2; 2^3 = 8 does not pass, 2^6 = 64 leaves 12 = n - 1 and
    // does.
    const std::uint64_t x = PowMod(a, d << k, n);
    if (x == n - 1 || (k == 0 && x == 1)) return true;
  }
  return false;
}

bool IsPrimeByFixedBases(std::uint64_t n) {
  if (n < 2) return false;
  // What gets past this loop is odd and above 37, so each base below is smaller than n.
  for (const std::uint64_t p : kPrimes) {
    if (n % p == 0) return n == p;
  }
  const int bases = n < kSixBasesBound ? 6 : 12;
  for (int i = 0; i < bases; ++i) {
    if (!PassesStrongTrial(n, kPrimes[i])) return false;
  }
  return true;
}

std::vector<std::uint64_t> StrongLiarRich(std::uint64_t fromP, int count) {
  std::vector<std::uint64_t> out;
  // Setting the two low bits gives the first p = 3 mod 4 from fromP on: 8 becomes 11.
  for (std::uint64_t p = fromP | 3; static_cast<int>(out.size()) < count; p += 4) {
    if (IsPrimeByDivision(p) && IsPrimeByDivision(2 * p - 1)) out.push_back(p * (2 * p - 1));
  }
  return out;
}

}  // namespace velk::testing
