#include "primality/IsPrimeProbable.h"

#include <array>
#include <bit>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <random>
#include <string>

#include "bignum/DecToHex.h"
#include "bignum/PowModHex.h"
#include "number/Decimal.h"
#include "number/NumericError.h"
#include "number/Quotient.h"
#include "primality/IsPrimeExact64.h"
#include "primality/ProbableBase.h"
#include "primality/StrongTrial64.h"
#include "primality/Twister64.h"

namespace velk {
namespace {

// Multiples of these (other than themselves) are answered false before any
// power is taken; the answer is exact.
constexpr std::array<std::int64_t, 14> kSmallPrimes = {3,  5,  7,  11, 13, 17, 19,
                                                       23, 29, 31, 37, 41, 43, 47};

constexpr int kTrials = 5;

std::uint64_t ClockAndDeviceSeed() {
  std::random_device device;
  const auto ticks = static_cast<std::uint64_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count());
  const std::uint64_t entropy = (std::uint64_t{device()} << 32) | device();
  return entropy ^ (ticks * 0x9E3779B97F4A7C15ull);
}

// The generator, seeded once per thread and then drawn on, so that two calls
// within one clock tick still get fresh bases.
Twister64& ThreadGenerator() {
  thread_local Twister64 generator{ClockAndDeviceSeed()};
  return generator;
}

// 24 random bits: a single-precision value in [0, 1), exact as a float and
// never 1 (SingleFromBits).
std::uint32_t NextBits() {
  return static_cast<std::uint32_t>(ThreadGenerator()() >> 40);
}

// Exact answers for integral n that fit 64 bits; no value when the trials
// have to decide.
std::optional<bool> QuickAnswer(Decimal n) {
  std::int64_t v = 0;
  if (!n.TryToInt64(&v) || v <= 2) return std::nullopt;
  if (v % 2 == 0) return false;
  for (const std::int64_t p : kSmallPrimes) {
    if (v != p && v % p == 0) return false;
  }
  return std::nullopt;
}

// A number that passed all five trials counts as prime only when the exact
// test agrees: a composite passes five random trials now and then (about
// once in 1024 calls for n = (2x + 1)(4x + 1)), and the answer must not
// depend on the draws. Values that are not whole numbers below 2^64 (never
// a scan's counter from 10^12, which is whole and stays below 2^53) keep
// the trials' answer.
bool Confirmed(Decimal n) {
  std::uint64_t whole = 0;
  if (!n.TryToUint64(&whole)) return true;
  return IsPrimeExact64(whole);
}

}  // namespace

void SeedProbableGenerator(std::uint64_t seed) {
  ThreadGenerator().Seed(seed);
}

namespace detail {

OddPart SplitOddPartPlain(Decimal nMinusOne) {
  const Decimal two = Decimal::FromInt(2);
  OddPart split{nMinusOne, 0};
  while (FracPartDbl(Number::Dec(split.d), Number::Int16(2)) == 0.0) {
    split.d = split.d / two;
    if (split.s == 32767) ThrowOverflow("IsPrimeProbable: halving count beyond 16 bits");
    ++split.s;
  }
  return split;
}

OddPart SplitOddPart(Decimal nMinusOne) {
  std::int64_t whole = 0;
  if (!nMinusOne.TryToInt64(&whole) || whole < 1) return SplitOddPartPlain(nMinusOne);
  // For a whole d the fractional part of d / 2 is 0 exactly when d is even,
  // so the machine word gives the same d and s as the decimal halvings.
  const auto bits = static_cast<std::uint64_t>(whole);
  const auto s = static_cast<std::int16_t>(std::countr_zero(bits));
  return {Decimal::FromParts(bits >> s, 0, false), s};
}

}  // namespace detail

std::uint32_t DrawProbableBits() {
  return NextBits();
}

bool IsPrimeProbablePlain(Number value) {
  const Decimal n = AsDecimal(value);
  if (const std::optional<bool> quick = QuickAnswer(n)) return *quick;

  const Decimal one = Decimal::FromInt(1);
  const Decimal two = Decimal::FromInt(2);
  const Decimal nMinusOne = n - one;

  // n - 1 = d * 2^s with d odd. For n = 1, d stays 0 and the count overflows.
  const detail::OddPart split = detail::SplitOddPart(nMinusOne);
  const Decimal d = split.d;
  const std::int16_t s = split.s;

  // The modulus text depends on n alone, so it is formed once per call.
  const std::string modulusText = DecToHex(Number::Dec(n));
  // With s = 0 (n = 2) the single exponent d is tried, as the k = 1 case.
  const int exponents = s > 0 ? s : 1;

  for (int j = 1;; ++j) {
    const Number a = ProbableBasePlain(n, d, NextBits());
    const std::string baseText = DecToHex(a);

    // Strong trial: a^d = 1, or a^(d * 2^k) = n - 1 for some k in 0..s-1.
    // Results of 2^92 and above would come back from HexToDec as no value
    // (read as 0, a failing exponent); the scan's counter stays below 2^53.
    bool passed = false;
    Decimal exponent = d;
    for (int k = 0; k < exponents; ++k) {
      if (k > 0) exponent = exponent * two;
      const std::string power = PowModHex(baseText, DecToHex(Number::Dec(exponent)), modulusText);
      const Decimal x = HexToDec(power).value_or(Decimal());
      passed = x == nMinusOne || (k == 0 && x == one);
      if (passed) break;
    }
    if (!passed) return false;
    if (j >= kTrials) return Confirmed(n);
  }
}

bool IsPrimeProbableText(Number value) {
  const Decimal n = AsDecimal(value);
  const Decimal one = Decimal::FromInt(1);
  const Decimal two = Decimal::FromInt(2);
  const Decimal nMinusOne = n - one;
  const detail::OddPart split = detail::SplitOddPartPlain(nMinusOne);
  const Decimal d = split.d;
  const int exponents = split.s > 0 ? split.s : 1;

  for (int j = 1;; ++j) {
    const Number a = ProbableBasePlain(n, d, NextBits());
    bool passed = false;
    Decimal exponent = d;
    for (int k = 0; k < exponents; ++k) {
      if (k > 0) exponent = exponent * two;
      const std::string baseText = DecToHexPlain(Number::Dec(AsDecimal(a)));
      const std::string exponentText = DecToHexPlain(Number::Dec(exponent));
      const std::string modulusText = DecToHexPlain(Number::Dec(n));
      const std::string power = PowModHexPlain(baseText, exponentText, modulusText);
      const Decimal x = HexToDecPlain(power).value_or(Decimal());
      passed = x == nMinusOne || (k == 0 && x == one);
      if (passed) break;
    }
    if (!passed) return false;
    if (j >= kTrials) return Confirmed(n);
  }
}

namespace {

// For each odd small prime p: its inverse mod 2^64 and the largest quotient
// by it; p divides n exactly when n * inverse is at most that quotient (a
// multiplication where the division by each of them was the dearest part
// of answering a survivor).
struct Divisor {
  std::uint64_t inverse;
  std::uint64_t most;
};

constexpr std::array<Divisor, kSmallPrimes.size()> MakeDivisors() {
  std::array<Divisor, kSmallPrimes.size()> out{};
  for (std::size_t i = 0; i < kSmallPrimes.size(); ++i) {
    const auto p = static_cast<std::uint64_t>(kSmallPrimes[i]);
    std::uint64_t inverse = p;  // right to 3 bits for odd p; each step doubles that
    for (int k = 0; k < 5; ++k) inverse *= 2 - p * inverse;
    out[i] = {inverse, ~std::uint64_t{0} / p};
  }
  return out;
}

constexpr std::array<Divisor, kSmallPrimes.size()> kDivisors = MakeDivisors();

// Whether the machine-word route answers n at once (even, or a multiple of
// a small prime other than itself): false, with no draw.
bool AnsweredAtOnce(std::uint64_t n) {
  if (n % 2 == 0) return true;
  for (std::size_t i = 0; i < kDivisors.size(); ++i) {
    if (n * kDivisors[i].inverse <= kDivisors[i].most &&
        n != static_cast<std::uint64_t>(kSmallPrimes[i]))
      return true;
  }
  return false;
}

// The rest of the machine-word route for an n that passed trial 1. seed:
// where a composite's later bases come from (its own seed, from the second
// draw), or none (the stream drawn on).
bool AfterFirstTrial(std::uint64_t n, const std::uint64_t* seed = nullptr) {
  // A number that passed trial 1 is almost always prime, and the answer
  // comes from the exact test. A prime passes trials 2 to 5 with every
  // base, so it takes none of them; what the literal route computes (five
  // trials, then the confirmation) gives the same answer.
  if (IsPrimeExact64(n)) return true;
  // A composite that passed trial 1: the answer is false whatever trials 2
  // to 5 would say, so none is taken; their bases are drawn all the same,
  // so that the stream stands where five trials leave it, as for the
  // literal route's composite that passes them all.
  if (seed != nullptr) {
    SeedProbableGenerator(*seed);
    NextBits();
  }
  for (int j = 2; j <= kTrials; ++j) NextBits();
  return false;
}

}  // namespace

bool IsPrimeProbable(std::uint64_t n) {
  if (n < 3 || n >= kProbableBaseLimit) {
    return IsPrimeProbablePlain(Number::Dec(Decimal::FromParts(n, 0, false)));
  }
  if (AnsweredAtOnce(n)) return false;

  const StrongTrial64 trial(n);
  if (!trial.Passes(ProbableBase(n, trial.D(), NextBits()))) return false;
  return AfterFirstTrial(n);
}

namespace {

// numbers[first..end) of IsPrimeProbableRun, with at most kRunLanes of them
// to be tried.
void DecideRun(std::span<const std::uint64_t> numbers, std::span<const std::uint64_t> seeds,
               std::span<bool> answers, std::size_t first, std::size_t end) {
  constexpr std::size_t kLanes = StrongTrial64::kRunLanes;
  std::array<std::uint64_t, kLanes> bases{};
  alignas(StrongTrial64) unsigned char storage[kLanes * sizeof(StrongTrial64)]{};
  auto* trials = reinterpret_cast<StrongTrial64*>(storage);
  std::size_t lanes = 0;
  // Each number's lane, or kLanes when it is answered at once.
  std::array<std::size_t, 64> lane{};
  for (std::size_t i = first; i < end; ++i) {
    lane[i - first] = kLanes;
    if (AnsweredAtOnce(numbers[i])) continue;
    if (!seeds.empty()) SeedProbableGenerator(seeds[i]);
    const StrongTrial64* trial = new (&trials[lanes]) StrongTrial64(numbers[i]);
    bases[lanes] = ProbableBase(numbers[i], trial->D(), NextBits());
    lane[i - first] = lanes++;
  }
  std::array<bool, kLanes> passed{};
  StrongTrial64::PassesSideBySide(trials, bases.data(), lanes, passed.data());
  for (std::size_t i = first; i < end; ++i) {
    const std::size_t l = lane[i - first];
    answers[i] = false;
    if (l == kLanes || !passed[l]) continue;
    // A composite's trials 2 to 5 draw from its own seed, as its call would.
    answers[i] = AfterFirstTrial(numbers[i], seeds.empty() ? nullptr : &seeds[i]);
  }
}

}  // namespace

void IsPrimeProbableRun(std::span<const std::uint64_t> numbers,
                        std::span<const std::uint64_t> seeds, std::span<bool> answers) {
  constexpr std::size_t kLanes = StrongTrial64::kRunLanes;
  constexpr std::size_t kRunMost = 64;  // DecideRun's lanes
  const auto inWords = [&](std::size_t i) {
    return numbers[i] >= 3 && numbers[i] < kProbableBaseLimit;
  };
  std::size_t first = 0;
  while (first < numbers.size()) {
    if (!inWords(first)) {
      // Outside the machine words: the call itself.
      if (!seeds.empty()) SeedProbableGenerator(seeds[first]);
      answers[first] = IsPrimeProbable(numbers[first]);
      ++first;
      continue;
    }
    // The next numbers up to the one before the (kLanes + 1)-th to try.
    std::size_t end = first;
    std::size_t tried = 0;
    while (end < numbers.size() && end - first < kRunMost && inWords(end) &&
           (AnsweredAtOnce(numbers[end]) || tried < kLanes)) {
      tried += AnsweredAtOnce(numbers[end]) ? 0u : 1u;
      ++end;
    }
    DecideRun(numbers, seeds, answers, first, end);
    first = end;
  }
}

bool IsPrimeProbable(Number value) {
  const Decimal n = AsDecimal(value);
  std::int64_t whole = 0;
  if (n.TryToInt64(&whole) && whole >= 3 &&
      static_cast<std::uint64_t>(whole) < kProbableBaseLimit) {
    return IsPrimeProbable(static_cast<std::uint64_t>(whole));
  }
  return IsPrimeProbablePlain(Number::Dec(n));
}

}  // namespace velk
