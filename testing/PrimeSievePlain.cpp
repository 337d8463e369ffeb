#include "testing/PrimeSievePlain.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velk {
namespace {

constexpr std::uint64_t kPatternPeriod = 3 * 5 * 7 * 11 * 13;  // 15015
constexpr std::uint32_t kPatternPrimes[] = {3, 5, 7, 11, 13};

// The odd primes 17..limit by a plain sieve (limit is at most ~10^7 here).
std::vector<std::uint32_t> BasePrimes(std::uint64_t limit) {
  std::vector<std::uint32_t> primes;
  if (limit < 17) return primes;
  std::vector<std::uint8_t> composite(limit + 1, 0);
  for (std::uint64_t i = 3; i * i <= limit; i += 2) {
    if (composite[i] != 0) continue;
    for (std::uint64_t j = i * i; j <= limit; j += 2 * i) composite[j] = 1;
  }
  for (std::uint64_t i = 17; i <= limit; i += 2) {
    if (composite[i] == 0) primes.push_back(static_cast<std::uint32_t>(i));
  }
  return primes;
}

// Adds up bytes that are 0 or 1.
std::uint64_t CountOnes(const std::uint8_t* data, std::uint64_t length) {
  std::uint64_t total = 0;
  std::uint64_t i = 0;
  for (; i + 8 <= length; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, data + i, 8);
    total += (word * 0x0101010101010101ULL) >> 56;
  }
  for (; i < length; ++i) total += data[i];
  return total;
}

}  // namespace

PrimeSievePlain::PrimeSievePlain(std::uint64_t low, std::uint64_t high) {
  Init(low, high, IntegerSqrt(high));
  exact_ = true;
}

PrimeSievePlain::PrimeSievePlain(std::uint64_t low, std::uint64_t high, std::uint64_t strikeLimit) {
  std::uint64_t root = IntegerSqrt(high);
  Init(low, high, std::min(strikeLimit, root));
  exact_ = strikeLimit >= root;
}

void PrimeSievePlain::Init(std::uint64_t low, std::uint64_t high, std::uint64_t strikeLimit) {
  low_ = low;
  high_ = high;
  primes_ = BasePrimes(strikeLimit);
  next_.assign(primes_.size(), 0);
  // Odd index i stands for 2i + 1, which p divides when i = (p - 1) / 2 mod p.
  pattern_.assign(kPatternPeriod + kWindowBytes, 1);
  for (std::uint32_t p : kPatternPrimes) {
    for (std::uint64_t i = (p - 1) / 2; i < pattern_.size(); i += p) pattern_[i] = 0;
  }
  window_.assign(kWindowBytes, 0);
  windowValid_ = false;
}

void PrimeSievePlain::Reposition(std::uint64_t base) {
  const std::uint64_t first = 2 * base + 1;  // the window's first odd number
  for (std::size_t k = 0; k < primes_.size(); ++k) {
    const std::uint64_t p = primes_[k];
    std::uint64_t m = std::max(p * p, (first + p - 1) / p * p);
    if (m % 2 == 0) m += p;  // odd multiples only
    next_[k] = (m - 1) / 2;
  }
}

void PrimeSievePlain::SieveWindow(std::uint64_t base) {
  std::memcpy(window_.data(), pattern_.data() + base % kPatternPeriod, kWindowBytes);
  const std::uint64_t end = base + kWindowBytes;
  // The pattern strikes its own primes; 1 counts as prime (the trial
  // division's verdict), but only when every factor is struck exactly.
  if (base < 7) {
    for (std::uint32_t p : kPatternPrimes) {
      if ((p - 1) / 2 >= base && (p - 1) / 2 < end) window_[(p - 1) / 2 - base] = 1;
    }
    if (base == 0) window_[0] = exact_ ? 1 : 0;
  }
  std::uint8_t* w = window_.data();
  for (std::size_t k = 0; k < primes_.size(); ++k) {
    const std::uint64_t p = primes_[k];
    std::uint64_t j = next_[k];
    if (j >= end) continue;
    for (j -= base; j < kWindowBytes; j += p) w[j] = 0;
    next_[k] = j + base;
  }
  windowBase_ = base;
  windowValid_ = true;
}

void PrimeSievePlain::MoveTo(std::uint64_t index) {
  const std::uint64_t base = index - index % kWindowBytes;
  if (windowValid_ && base == windowBase_) return;
  if (!windowValid_ || base != windowBase_ + kWindowBytes) Reposition(base);
  SieveWindow(base);
}

bool PrimeSievePlain::IsPrime(std::uint64_t n) {
  if (n % 2 == 0) return n == 2;
  const std::uint64_t index = (n - 1) / 2;
  MoveTo(index);
  return window_[index - windowBase_] != 0;
}

std::uint64_t PrimeSievePlain::CountPrimes(std::uint64_t a, std::uint64_t b) {
  std::uint64_t total = (a <= 2 && 2 <= b) ? 1 : 0;
  // Odd numbers a'..b' as odd indices.
  const std::uint64_t first = a % 2 == 0 ? a + 1 : a;
  const std::uint64_t last = b % 2 == 0 ? b - 1 : b;
  if (b == 0 || first > last) return total;
  std::uint64_t i = (first - 1) / 2;
  const std::uint64_t iLast = (last - 1) / 2;
  while (i <= iLast) {
    MoveTo(i);
    const std::uint64_t stop = std::min(iLast + 1, windowBase_ + kWindowBytes);
    total += CountOnes(window_.data() + (i - windowBase_), stop - i);
    i = stop;
  }
  return total;
}

}  // namespace velk
