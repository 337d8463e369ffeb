// PrimeSievePlain: the simple segmented sieve of Eratosthenes over odd
// numbers, one byte per odd number, in a small window that advances as the
// queries ascend. Kept as the reference for PrimeSieve (same queries, same
// verdicts) and as the plain side of its benchmarks.
//
// Exact mode strikes out the multiples of every prime up to the square root
// of the range's end, so IsPrime gives IsPrimeTrial's verdict for every
// integer of the range, its quirk included: 1 counts as prime, 0 does not.
// Survivor mode strikes out only multiples of primes up to a limit well
// below the square root: a struck number is composite, a survivor still
// needs a real test.
#pragma once

#include <cstdint>
#include <vector>

#include "number/IntegerSqrt.h"

namespace velk {

class PrimeSievePlain {
 public:
  // The window's length in odd numbers (bytes): small enough for the L1 cache.
  static constexpr std::uint64_t kWindowBytes = 32 * 1024;

  // Exact primality for low..high (high below 2^53).
  PrimeSievePlain(std::uint64_t low, std::uint64_t high);
  // Strikes out multiples of the primes up to strikeLimit only.
  PrimeSievePlain(std::uint64_t low, std::uint64_t high, std::uint64_t strikeLimit);

  // Queries must ascend: n at least low and not below the previous query's
  // start (a jump ahead is allowed, a step back is not).
  bool IsPrime(std::uint64_t n);
  // The primes (survivors) in a..b, a <= b.
  std::uint64_t CountPrimes(std::uint64_t a, std::uint64_t b);

  bool Exact() const noexcept { return exact_; }

 private:
  void Init(std::uint64_t low, std::uint64_t high, std::uint64_t strikeLimit);
  // Makes the window hold odd index `index`.
  void MoveTo(std::uint64_t index);
  void SieveWindow(std::uint64_t base);
  void Reposition(std::uint64_t base);

  std::uint64_t low_ = 0;
  std::uint64_t high_ = 0;
  bool exact_ = true;

  // Base primes from 17 up (3..13 come from the pattern) and, for each, the
  // next odd index it strikes.
  std::vector<std::uint32_t> primes_;
  std::vector<std::uint64_t> next_;
  std::vector<std::uint8_t> pattern_;  // period 3*5*7*11*13 in odd indices
  std::vector<std::uint8_t> window_;
  std::uint64_t windowBase_ = 0;  // odd index of window_[0]
  bool windowValid_ = false;
};

}  // namespace velk
