#include "primality/SievedVerdicts.h"

#include <algorithm>
#include <array>
#include <cassert>

#include "number/NumberLimits.h"
#include "primality/IsPrimeProbable.h"
#include "primality/ProbableBase.h"

namespace velk {
namespace {

constexpr std::uint64_t kProbableStart = kProbableFrom;

std::uint64_t SplitMix(std::uint64_t x) noexcept {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

}  // namespace

SievedVerdicts::SievedVerdicts(std::uint64_t first, std::uint64_t last, std::uint64_t seed,
                               bool ownSieve, VerdictRoute route)
    : first_(first),
      last_(last),
      seed_(seed),
      ownSieve_(ownSieve && last >= kProbableStart &&
                velk::SieveDecides(std::max(first, kProbableStart), last, route)) {
  // Below 2^53 the randomised test runs in machine words, which never
  // throw: no verdict of this source can fail.
  assert(first <= last && last < kProbableBaseLimit);
}

void SievedVerdicts::Within(std::uint64_t lo, std::uint64_t hi, SharedPrimeSieve::Block* primes) {
  within_ = true;
  survivors_.emplace(lo, hi, kStrikeLimit);
  block_ = primes;
  if (block_ != nullptr) block_->Start(lo, hi, *survivors_);
}

PrimeSieve& SievedVerdicts::Exact() {
  if (!exact_) exact_.emplace(first_, ownSieve_ ? last_ : std::min(last_, kProbableStart - 1));
  return *exact_;
}

PrimeSieve& SievedVerdicts::Survivors() {
  if (!survivors_) survivors_.emplace(std::max(first_, kProbableStart), last_, kStrikeLimit);
  return *survivors_;
}

PrimeVerdicts::Verdict SievedVerdicts::Probable(std::uint64_t n) {
  if (seed_ != 0) SeedProbableGenerator(SplitMix(seed_ ^ SplitMix(n)));
  return IsPrimeProbable(n) ? Verdict::kPrime : Verdict::kComposite;
}

PrimeVerdicts::Verdict SievedVerdicts::IsPrime(std::uint64_t n) {
  if (n < kProbableStart || ByOwnSieve()) {
    return Exact().IsPrime(n) ? Verdict::kPrime : Verdict::kComposite;
  }
  if (block_ != nullptr) return block_->IsPrime(n) ? Verdict::kPrime : Verdict::kComposite;
  if (!Survivors().IsPrime(n)) return Verdict::kComposite;
  return Probable(n);
}

std::uint64_t SievedVerdicts::CountRun(std::uint64_t a, std::uint64_t b) {
  if (a < kProbableStart || ByOwnSieve()) return Exact().CountPrimes(a, b);
  if (block_ != nullptr) return block_->CountPrimes(a, b);
  std::uint64_t primes = 0;
  PrimeSieve& survivors = Survivors();
  // From survivor to survivor, a batch at a time, whose trials 1 are taken
  // side by side (IsPrimeProbableRun: the same answers as one call after
  // the other). The last jump stops at b, so that the sieve does not move
  // past the run for nothing.
  constexpr std::size_t kBatch = 64;
  std::array<std::uint64_t, kBatch> numbers{};
  std::array<std::uint64_t, kBatch> seeds{};
  std::array<bool, kBatch> answers{};
  std::uint64_t n = survivors.NextSurvivor(a);
  while (n <= b) {
    std::size_t count = 0;
    for (; count < kBatch && n <= b; n = n < b ? survivors.NextSurvivor(n + 1) : b + 1) {
      numbers[count] = n;
      if (seed_ != 0) seeds[count] = SplitMix(seed_ ^ SplitMix(n));
      ++count;
    }
    IsPrimeProbableRun({numbers.data(), count}, {seeds.data(), seed_ != 0 ? count : 0},
                       {answers.data(), count});
    for (std::size_t i = 0; i < count; ++i) primes += answers[i] ? 1u : 0u;
  }
  return primes;
}

}  // namespace velk
