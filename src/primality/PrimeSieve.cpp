#include "primality/PrimeSieve.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>

namespace velk {
namespace {

constexpr std::uint32_t kChunkBytes = PrimeSieve::kChunkBytes;
// A bucket item's fields (PrimeSieve.h): pos, wheel, class, q.
constexpr unsigned kWheelShift = 20;
constexpr unsigned kClassShift = kWheelShift + 3;
constexpr unsigned kQShift = kClassShift + 3;
constexpr std::uint32_t kQMask = (1u << 22) - 1;
static_assert(kQShift + 22 == 48, "a bucket item fills its 6 bytes");
static_assert(PrimeSieve::kSegmentLog <= kWheelShift && PrimeSieve::kWideSegmentLog <= kWheelShift,
              "a position in either segment fits its field");
static_assert(PrimeSieve::kWideSegmentLog >= 15 && PrimeSieve::kSegmentLog >= 15,
              "a segment is a whole number of L1 chunks");
constexpr std::uint64_t kKeepMask = std::uint64_t{kQMask} << kQShift | std::uint64_t{7}
                                                                           << kClassShift;

// The residues mod 30 prime to 30, one bit each, in this order.
constexpr std::uint32_t kResidues[8] = {1, 7, 11, 13, 17, 19, 23, 29};

// The wheel: the multipliers m prime to 30 in one turn (m mod 30), with the
// next turn's first one as 31, and the step tables of p * m for each
// residue class of p.
struct Wheel {
  std::uint8_t bitOf[30] = {};      // residue -> bit, 8 for the others
  std::uint8_t indexOf[30] = {};    // residue -> wheel index of the next one >= it
  std::uint8_t roundUp[30] = {};    // residue -> distance to the next one >= it
  std::uint8_t from[30] = {};       // bits of the residues >= r
  std::uint8_t upTo[30] = {};       // bits of the residues <= r
  std::uint32_t gap[8] = {};        // multiplier step from wheel index w to w + 1
  std::uint8_t mask[8][8] = {};     // [class][w]: clears the bit of p * m
  std::uint32_t corr[8][8] = {};    // [class][w]: byte step is q * gap[w] + corr
  std::uint32_t offset[8][8] = {};  // [class][j]: floor(r * m_j / 30), the fraction of a byte step
};

constexpr std::uint32_t kTurn[9] = {1, 7, 11, 13, 17, 19, 23, 29, 31};

constexpr Wheel MakeWheel() {
  Wheel t;
  for (std::uint32_t r = 0; r < 30; ++r) {
    t.bitOf[r] = 8;
    std::uint32_t from = 0;
    std::uint32_t upTo = 0;
    for (std::uint32_t b = 0; b < 8; ++b) {
      if (kResidues[b] == r) t.bitOf[r] = static_cast<std::uint8_t>(b);
      if (kResidues[b] >= r) from |= 1u << b;
      if (kResidues[b] <= r) upTo |= 1u << b;
    }
    t.from[r] = static_cast<std::uint8_t>(from);
    t.upTo[r] = static_cast<std::uint8_t>(upTo);
    std::uint32_t w = 0;
    while (w < 8 && kTurn[w] < r) ++w;  // r <= 29, so w < 8
    t.indexOf[r] = static_cast<std::uint8_t>(w);
    t.roundUp[r] = static_cast<std::uint8_t>(kTurn[w] - r);
  }
  for (std::uint32_t w = 0; w < 8; ++w) t.gap[w] = kTurn[w + 1] - kTurn[w];
  for (std::uint32_t c = 0; c < 8; ++c) {
    const std::uint32_t r = kResidues[c];
    for (std::uint32_t w = 0; w < 8; ++w) {
      t.mask[c][w] = static_cast<std::uint8_t>(~(1u << t.bitOf[r * kTurn[w] % 30]));
      t.corr[c][w] = r * kTurn[w + 1] / 30 - r * kTurn[w] / 30;
      t.offset[c][w] = r * kTurn[w] / 30;
    }
  }
  return t;
}

constexpr Wheel kWheel = MakeWheel();

constexpr bool SameBits() {
  for (std::uint32_t r = 0; r < 30; ++r) {
    const std::uint32_t bit = kWheel.bitOf[r] < 8 ? 1u << kWheel.bitOf[r] : 0;
    if (PrimeSieve::kResidueBit[r] != bit) return false;
  }
  return true;
}
static_assert(SameBits(), "the header's residue bits follow the wheel");

// Strikes the multiples of p = 30 q + kResidues[kClass] from byte pos (wheel
// index wheel) up to the segment's end; leaves pos and wheel at the first
// multiple beyond it. A full turn of the wheel (8 strikes, p bytes) is
// unrolled with constant masks.
template <unsigned kClass>
void StrikeClass(std::uint8_t* seg, std::uint32_t end, std::uint32_t q, std::uint32_t& posRef,
                 std::uint8_t& wheelRef) {
  constexpr const auto& m = kWheel.mask[kClass];
  constexpr const auto& c = kWheel.offset[kClass];
  std::uint32_t pos = posRef;
  std::uint32_t w = wheelRef;
  while (w != 0 && pos < end) {
    seg[pos] &= m[w];
    pos += q * kWheel.gap[w] + kWheel.corr[kClass][w];
    w = (w + 1) & 7;
  }
  if (w == 0) {
    // Byte offsets of p * (30 k + m_j) from p * (30 k + 1).
    const std::size_t o1 = q * 6 + c[1];
    const std::size_t o2 = q * 10 + c[2];
    const std::size_t o3 = q * 12 + c[3];
    const std::size_t o4 = q * 16 + c[4];
    const std::size_t o5 = q * 18 + c[5];
    const std::size_t o6 = q * 22 + c[6];
    const std::size_t o7 = q * 28 + c[7];
    const std::size_t p = 30 * q + kResidues[kClass];
    if (pos + o7 < end) {
      std::uint8_t* s = seg + pos;
      std::uint8_t* const last = seg + (end - o7);  // s + o7 < end while s < last
      for (; s < last; s += p) {
        s[0] &= m[0];
        s[o1] &= m[1];
        s[o2] &= m[2];
        s[o3] &= m[3];
        s[o4] &= m[4];
        s[o5] &= m[5];
        s[o6] &= m[6];
        s[o7] &= m[7];
      }
      pos = static_cast<std::uint32_t>(s - seg);
    }
  }
  while (pos < end) {
    seg[pos] &= m[w];
    pos += q * kWheel.gap[w] + kWheel.corr[kClass][w];
    w = (w + 1) & 7;
  }
  posRef = pos;
  wheelRef = static_cast<std::uint8_t>(w);
}

// The primes below 2^20 (enough for every range below 2^40), computed once
// and shared read-only; below 2^16 each sieve makes its own, at once. Those
// below 2^17 have a table of their own: every sieve below 10^10 and every
// survivor sieve needs no more, and the first of the workers to ask builds
// the table while the others wait for it.
constexpr std::uint32_t kTableLimit = 1u << 20;
constexpr std::uint32_t kSmallTableLimit = 1u << 17;
constexpr std::uint32_t kOwnLimit = 1u << 16;

// The primes up to limit, by a plain sieve over the odd numbers (one bit
// each, and the list reserved at once), read out a word at a time.
std::vector<std::uint32_t> PlainPrimes(std::uint64_t limit) {
  std::vector<std::uint32_t> primes;
  if (limit < 2) return primes;
  const double x = static_cast<double>(limit);
  primes.reserve(static_cast<std::size_t>(1.26 * x / std::log(x)) + 16);  // above pi(x)
  primes.push_back(2);
  // Bit i stands for 2 i + 1, for i below half (so 2 i + 1 <= limit).
  const std::uint64_t half = (limit - 1) / 2 + 1;
  std::vector<std::uint64_t> composite(half / 64 + 1, 0);
  composite[0] = 1;  // 1
  for (std::uint64_t i = 1; (2 * i + 1) * (2 * i + 1) <= limit; ++i) {
    if ((composite[i / 64] >> (i % 64)) & 1) continue;
    const std::uint64_t p = 2 * i + 1;
    for (std::uint64_t j = p * p / 2; j < half; j += p) {
      composite[j / 64] |= std::uint64_t{1} << (j % 64);
    }
  }
  for (std::uint64_t w = 0; w < composite.size(); ++w) {
    for (std::uint64_t bits = ~composite[w]; bits != 0; bits &= bits - 1) {
      const std::uint64_t i = 64 * w + static_cast<std::uint64_t>(__builtin_ctzll(bits));
      if (i >= half) break;
      primes.push_back(static_cast<std::uint32_t>(2 * i + 1));
    }
  }
  return primes;
}

const std::vector<std::uint32_t>& PrimeTable() {
  static const std::vector<std::uint32_t> table = PlainPrimes(kTableLimit - 1);
  return table;
}

const std::vector<std::uint32_t>& SmallPrimeTable() {
  static const std::vector<std::uint32_t> table = PlainPrimes(kSmallTableLimit - 1);
  return table;
}

// Pre-sieve patterns: the multiples of a group of small primes struck out,
// periodic in bytes with the product of the group. A chunk starts as a
// copy of the first and is ANDed with the others; a group is used only
// when all its primes are to be struck. An AND pass costs far less than
// the 8 / p strikes per byte that it saves.
struct Pattern {
  std::uint32_t largest;
  std::uint32_t period;
  std::vector<std::uint8_t> bytes;  // period + kChunkBytes
};

constexpr std::uint32_t kGroups[][4] = {{7, 11, 13, 17}, {19, 23, 29, 1}, {31, 37, 1, 1},
                                        {41, 43, 1, 1},  {47, 53, 1, 1},  {59, 61, 1, 1},
                                        {67, 71, 1, 1},  {73, 79, 1, 1},  {83, 89, 1, 1}};
constexpr int kGroupCount = static_cast<int>(std::size(kGroups));

std::vector<Pattern> MakePatterns() {
  std::vector<Pattern> patterns;
  for (const auto& group : kGroups) {
    Pattern pattern{1, 1, {}};
    for (std::uint32_t p : group) {
      pattern.period *= p;
      pattern.largest = std::max(pattern.largest, p);
    }
    pattern.bytes.assign(pattern.period + kChunkBytes, 0xFF);
    // One period, then copies of it.
    const std::uint64_t numbers = 30ull * pattern.period;
    for (std::uint32_t p : group) {
      if (p == 1) continue;
      for (std::uint64_t n = p; n < numbers; n += 2 * p) {
        const std::uint8_t bit = kWheel.bitOf[n % 30];
        if (bit < 8) pattern.bytes[n / 30] &= static_cast<std::uint8_t>(~(1u << bit));
      }
    }
    // Doubling copies: the filled part is always whole periods, so each copy
    // continues the pattern (a byte loop here was most of a short run's set-up).
    for (std::size_t filled = pattern.period; filled < pattern.bytes.size();) {
      const std::size_t count = std::min(filled, pattern.bytes.size() - filled);
      std::memcpy(pattern.bytes.data() + filled, pattern.bytes.data(), count);
      filled += count;
    }
    patterns.push_back(std::move(pattern));
  }
  return patterns;
}

const std::vector<Pattern>& Patterns() {
  static const std::vector<Pattern> patterns = MakePatterns();
  return patterns;
}

// A chunk as the AND of `count` patterns, 16 bytes at a time (SSE2, or the
// like elsewhere) in one pass.
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));

template <int kCount>
void AndPatterns(std::uint8_t* chunk, const std::uint8_t* const* from, std::uint32_t bytes) {
  for (std::uint32_t i = 0; i < bytes; i += 16) {
    Bytes16 v;
    std::memcpy(&v, from[0] + i, 16);
    for (int g = 1; g < kCount; ++g) {
      Bytes16 w;
      std::memcpy(&w, from[g] + i, 16);
      v &= w;
    }
    std::memcpy(chunk + i, &v, 16);
  }
}

template <int... kCounts>
void PreSieveWith(std::uint8_t* chunk, const std::uint8_t* const* from, int count,
                  std::uint32_t bytes, std::integer_sequence<int, kCounts...>) {
  ((count == kCounts + 1 ? AndPatterns<kCounts + 1>(chunk, from, bytes) : void()), ...);
}

// The chunk's first `bytes` bytes with the multiples of the first `count`
// groups struck out (none: every bit set).
void PreSieve(std::uint8_t* chunk, const std::uint8_t* const* from, int count,
              std::uint32_t bytes) {
  if (count == 0) {
    std::memset(chunk, 0xFF, bytes);
    return;
  }
  PreSieveWith(chunk, from, count, bytes, std::make_integer_sequence<int, kGroupCount>());
}

// The smallest multiplier m >= max(p, ceil(start / p)) that is prime to 30:
// p * m is p's first multiple from start that the sieve strikes (smaller
// multipliers have a smaller prime factor, which strikes them).
std::uint64_t FirstMultiplier(std::uint64_t p, std::uint64_t start) {
  const std::uint64_t m = std::max(p, (start + p - 1) / p);
  return m + kWheel.roundUp[m % 30];
}

std::uint64_t PopCount(std::uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555ULL);
  x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return (x * 0x0101010101010101ULL) >> 56;
}

// The set bits of data[0..length). Inlined into both entries below, so each
// compiles it for its own target.
__attribute__((always_inline)) inline std::uint64_t CountBitsBody(const std::uint8_t* data,
                                                                  std::uint64_t length) {
  std::uint64_t total = 0;
  std::uint64_t i = 0;
  for (; i + 8 <= length; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, data + i, 8);
    total += static_cast<std::uint64_t>(__builtin_popcountll(word));
  }
  for (; i < length; ++i) total += PopCount(data[i]);
  return total;
}

// The compiler's popcount: a library routine on processors without the
// instruction.
std::uint64_t CountBitsPortable(const std::uint8_t* data, std::uint64_t length) {
  return CountBitsBody(data, length);
}

#if defined(__x86_64__)
// The same with the processor's popcnt, where it has one (the baseline
// x86-64 does not promise it).
__attribute__((target("popcnt"))) std::uint64_t CountBitsPopcnt(const std::uint8_t* data,
                                                                std::uint64_t length) {
  return CountBitsBody(data, length);
}

std::uint64_t CountBits(const std::uint8_t* data, std::uint64_t length) {
  static const bool hasPopcnt = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("popcnt") != 0;
  }();
  return hasPopcnt ? CountBitsPopcnt(data, length) : CountBitsPortable(data, length);
}
#else
std::uint64_t CountBits(const std::uint8_t* data, std::uint64_t length) {
  return CountBitsPortable(data, length);
}
#endif

}  // namespace

PrimeSieve::PrimeSieve(std::uint64_t low, std::uint64_t high) {
  static_cast<void>(low);  // the first query positions the sieve
  Init(high, 7, IntegerSqrt(high));
}

PrimeSieve::PrimeSieve(std::uint64_t low, std::uint64_t high, std::uint64_t strikeLimit) {
  static_cast<void>(low);
  Init(high, 7, strikeLimit);
}

PrimeSieve PrimeSieve::Beyond(std::uint64_t low, std::uint64_t high, std::uint64_t survivorLimit,
                              std::uint8_t classes, std::uint8_t halves) {
  static_cast<void>(low);
  PrimeSieve sieve;
  sieve.classes_ = classes;
  sieve.halves_ = halves;
  sieve.Init(high, survivorLimit + 1, IntegerSqrt(high));
  return sieve;
}

PrimeSieve PrimeSieve::WithSegment(std::uint64_t low, std::uint64_t high, std::uint64_t strikeLimit,
                                   std::uint32_t segmentLog) {
  static_cast<void>(low);
  PrimeSieve sieve;
  sieve.Init(high, 7, strikeLimit, segmentLog);
  return sieve;
}

PrimeSieve PrimeSieve::BeyondWithSegment(std::uint64_t low, std::uint64_t high,
                                         std::uint64_t survivorLimit, std::uint8_t classes,
                                         std::uint32_t segmentLog) {
  static_cast<void>(low);
  PrimeSieve sieve;
  sieve.classes_ = classes;
  sieve.Init(high, survivorLimit + 1, IntegerSqrt(high), segmentLog);
  return sieve;
}

void PrimeSieve::Init(std::uint64_t high, std::uint64_t strikeFrom, std::uint64_t strikeLimit,
                      std::uint32_t segmentLog) {
  first_ = 0;
  valid_ = 0;
  high_ = high;
  const std::uint64_t root = IntegerSqrt(high);
  const bool all = strikeFrom <= 7;
  exact_ = all && strikeLimit >= root;
  limit_ = std::min(strikeLimit, root);
  segmentLog_ = segmentLog != 0 ? segmentLog : SegmentLogFor(limit_);
  assert(segmentLog_ == kSegmentLog || segmentLog_ == kWideSegmentLog);
  segmentBytes_ = std::uint32_t{1} << segmentLog_;
  lastByte_ = high / 30;
  lastSegment_ = lastByte_ >> segmentLog_;
  // From 2^20 on the bucket primes are not listed but streamed.
  const bool streamed = limit_ >= kTableLimit;
  const std::uint64_t listed = streamed ? kBucketFrom - 1 : limit_;

  std::vector<std::uint32_t>& list = primes_;
  if (listed >= kOwnLimit && listed < kTableLimit) {
    const auto& table = listed < kSmallTableLimit ? SmallPrimeTable() : PrimeTable();
    list.assign(table.begin(), std::upper_bound(table.begin(), table.end(), listed));
  } else {
    list = PlainPrimes(listed);
  }
  std::size_t skip = 0;
  patterns_ = 0;
  if (all) {
    // 2, 3 and 5 are the wheel's; then the pre-sieved groups, in order.
    skip = std::min<std::size_t>(3, list.size());
    const auto& patterns = Patterns();
    while (patterns_ < kGroupCount &&
           patterns[static_cast<std::size_t>(patterns_)].largest <= limit_) {
      for (std::uint32_t p : kGroups[patterns_]) skip += p == 1 ? 0 : 1;
      ++patterns_;
    }
  } else {
    skip = static_cast<std::size_t>(std::lower_bound(list.begin(), list.end(), strikeFrom) -
                                    list.begin());
  }
  primes_.erase(primes_.begin(), primes_.begin() + static_cast<std::ptrdiff_t>(skip));
  if (classes_ != kAllClasses || halves_ != kBothHalves) {
    std::erase_if(primes_, [this](std::uint32_t p) { return !InClasses(p); });
  }
  primes_.shrink_to_fit();
  bucketStart_ = static_cast<std::size_t>(
      std::lower_bound(primes_.begin(), primes_.end(), kBucketFrom) - primes_.begin());
  for (std::size_t& count : smallCount_) count = 0;
  for (const std::uint32_t p : primes_) {
    if (p < kChunkFrom) ++smallCount_[kWheel.bitOf[p % 30]];
  }
  stream_.reset();
  streamFrom_ = 0;
  nextBase_ = 0;
  if (streamed) streamFrom_ = std::max<std::uint64_t>(strikeFrom, kBucketFrom);

  // A bucketed prime's next strike lies at most this many segments ahead.
  const bool buckets = bucketStart_ < primes_.size() || streamed;
  std::uint64_t reach = 1;
  if (buckets) reach = 2 + (7 * limit_ / 30 + 8) / segmentBytes_;
  std::uint64_t count = 1;
  while (count <= reach) count *= 2;
  slots_.assign(buckets ? count : 0, {});
  bucketMask_ = count - 1;
  chunks_.clear();
  freeBlocks_.clear();
  for (auto& list : wheel_) list.clear();
  seg_.assign(segmentBytes_, 0);
  loaded_ = false;
}

void PrimeSieve::RewindBase() {
  nextBucket_ = bucketStart_;
  if (streamFrom_ == 0) {
    nextBase_ = nextBucket_ < primes_.size() ? primes_[nextBucket_] : 0;
    return;
  }
  if (!stream_) stream_.reset(new PrimeSieve(streamFrom_, limit_));
  streamByte_ = streamFrom_ / 30;
  batch_.clear();
  batchNext_ = 0;
  AdvanceBase();
}

void PrimeSieve::AdvanceBase() {
  if (streamFrom_ == 0) {
    ++nextBucket_;
    nextBase_ = nextBucket_ < primes_.size() ? primes_[nextBucket_] : 0;
    return;
  }
  if (batchNext_ == batch_.size()) RefillBase();
  nextBase_ = batchNext_ < batch_.size() ? batch_[batchNext_++] : 0;
}

void PrimeSieve::RefillBase() {
  // Up to kBatch primes and the rest of a stretch of kStretch bytes (8
  // numbers each at most), read from the base sieve's bytes.
  constexpr std::size_t kBatch = 4096;
  constexpr std::uint64_t kStretch = 512;
  batch_.resize(kBatch + 8 * (kStretch + 1));
  std::uint32_t* const out = batch_.data();
  std::size_t count = 0;
  batchNext_ = 0;
  PrimeSieve& base = *stream_;
  while (count < kBatch && streamByte_ <= base.lastByte_) {
    const std::uint8_t* at = base.seg_.data() + base.Hold(streamByte_);
    const std::uint64_t stop =
        std::min({base.lastByte_, base.first_ + base.valid_ - 1, streamByte_ + kStretch});
    if constexpr (std::endian::native == std::endian::little) {
      // Eight bytes at a time, one step per prime and none per empty byte
      // (a byte loop's branch on each byte missed often: most of the set-up
      // of a pass near 10^15, whose lanes each read every byte).
      // streamByte_ steps by 8: its bytes' parities, and so the mask, stay.
      const std::uint64_t mask = 0x0001000100010001ull * ClassesAt(streamByte_) |
                                 0x0100010001000100ull * ClassesAt(streamByte_ + 1);
      for (; streamByte_ + 8 <= stop + 1; streamByte_ += 8, at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, at, 8);
        for (word &= mask; word != 0; word &= word - 1) {
          const auto bit = static_cast<std::uint32_t>(__builtin_ctzll(word));
          out[count++] =
              static_cast<std::uint32_t>(30 * (streamByte_ + bit / 8)) + kResidues[bit % 8];
        }
      }
    }
    for (; streamByte_ <= stop; ++streamByte_, ++at) {
      const auto start = static_cast<std::uint32_t>(30 * streamByte_);
      for (std::uint32_t bits = *at & ClassesAt(streamByte_); bits != 0; bits &= bits - 1) {
        out[count++] = start + kResidues[__builtin_ctz(bits)];
      }
    }
  }
  // The base sieve's first and last bytes may hold numbers outside
  // streamFrom_..limit_.
  std::size_t from = 0;
  while (from < count && out[from] < streamFrom_) ++from;
  while (count > from && out[count - 1] > limit_) --count;
  batchNext_ = from;
  batch_.resize(count);
}

void PrimeSieve::AddBucket(std::uint64_t p, std::uint64_t multiplier) {
  const std::uint64_t byte = p * multiplier / 30;
  if (byte > lastByte_) return;  // no multiple of p left in the range
  const std::uint64_t target = byte >> segmentLog_;
  Push(target & bucketMask_, (byte & (segmentBytes_ - 1)) |
                                 std::uint64_t{kWheel.indexOf[multiplier % 30]} << kWheelShift |
                                 std::uint64_t{kWheel.bitOf[p % 30]} << kClassShift |
                                 (p / 30) << kQShift);
}

void PrimeSieve::FreeChunk::operator()(std::uint8_t* chunk) const noexcept {
  std::free(chunk);
}

void PrimeSieve::NewBlock(Slot& slot) {
  if (freeBlocks_.empty()) {
    // A chunk is one huge page where the system gives them: the buckets
    // stream through megabytes per segment, and in 4 KiB pages their page
    // walks cost about a sixteenth of a pass from 10^15 (more in a virtual
    // machine, where each walk is two).
    void* chunk = std::aligned_alloc(kChunkBytes2M, kChunkBytes2M);
    if (chunk == nullptr) throw std::bad_alloc();
#if defined(MADV_HUGEPAGE)
    ::madvise(chunk, kChunkBytes2M, MADV_HUGEPAGE);
#endif
    chunks_.emplace_back(static_cast<std::uint8_t*>(chunk));
    for (std::uint32_t b = kChunkBlocks; b > 0; --b) {
      freeBlocks_.push_back(chunks_.back().get() + std::size_t{b - 1} * kBlockBytes);
    }
  }
  slot.blocks.push_back(freeBlocks_.back());
  freeBlocks_.pop_back();
  slot.cursor = slot.blocks.back();
  slot.end = slot.cursor + std::size_t{kBlockItems} * kItemBytes;
}

void PrimeSieve::ClearSlot(Slot& slot) {
  for (std::uint8_t* block : slot.blocks) freeBlocks_.push_back(block);
  slot.blocks.clear();
  slot.cursor = slot.end = nullptr;
}

void PrimeSieve::Position(std::uint64_t segment, std::uint32_t begin) {
  const std::uint64_t first = segment << segmentLog_;
  const std::uint64_t start = 30 * (first + begin);
  const std::uint64_t end = start + 30ull * segmentBytes_;
  for (auto& list : wheel_) list.clear();
  std::size_t i = 0;
  for (; i < bucketStart_; ++i) {
    const std::uint64_t p = primes_[i];
    if (p * p >= end) break;
    const std::uint64_t m = FirstMultiplier(p, start);
    wheel_[kWheel.bitOf[p % 30]].push_back({static_cast<std::uint32_t>(p / 30),
                                            static_cast<std::uint32_t>(p * m / 30 - first),
                                            kWheel.bitOf[p % 30], kWheel.indexOf[m % 30]});
  }
  nextWheel_ = i;
  for (Slot& slot : slots_) ClearSlot(slot);
  if (slots_.empty()) return;
  RewindBase();
  if (streamFrom_ != 0) {
    // Streamed, a batch at a time: near 2^53 these are 5.5 million, about
    // half of them with no multiple in a short range, which half no
    // processor foresees. So the first loop has no branch on it: it only
    // packs the primes that strike, with their multipliers, at the front
    // (a branch there was mispredicted every other prime, each time
    // behind a division), and the second files them.
    while (nextBase_ != 0 && nextBase_ * nextBase_ < end) {
      const std::size_t from = batchNext_ - 1;  // nextBase_'s index in the batch
      std::size_t k = from;
      while (k < batch_.size() && std::uint64_t{batch_[k]} * batch_[k] < end) ++k;
      strikers_.resize(k - from);
      std::size_t found = 0;
      for (std::size_t i = from; i < k; ++i) {
        const std::uint64_t p = batch_[i];
        const std::uint64_t m = FirstMultiplier(p, start);
        strikers_[found] = {static_cast<std::uint32_t>(p), m};
        found += p * m / 30 <= lastByte_ ? 1 : 0;
      }
      for (std::size_t i = 0; i < found; ++i) AddBucket(strikers_[i].p, strikers_[i].m);
      if (k < batch_.size()) {
        batchNext_ = k + 1;
        nextBase_ = batch_[k];
        break;
      }
      batchNext_ = batch_.size();
      AdvanceBase();
    }
    return;
  }
  for (; nextBase_ != 0 && nextBase_ * nextBase_ < end; AdvanceBase()) {
    AddBucket(nextBase_, FirstMultiplier(nextBase_, start));
  }
}

void PrimeSieve::Activate(std::uint64_t segment) {
  // A prime not yet active has its square at or beyond this segment's start.
  const std::uint64_t first = segment << segmentLog_;
  const std::uint64_t end = 30 * (first + segmentBytes_);
  for (; nextWheel_ < bucketStart_; ++nextWheel_) {
    const std::uint64_t p = primes_[nextWheel_];
    if (p * p >= end) break;
    wheel_[kWheel.bitOf[p % 30]].push_back({static_cast<std::uint32_t>(p / 30),
                                            static_cast<std::uint32_t>(p * p / 30 - first),
                                            kWheel.bitOf[p % 30], kWheel.indexOf[p % 30]});
  }
  for (; nextBase_ != 0 && nextBase_ * nextBase_ < end; AdvanceBase()) {
    AddBucket(nextBase_, nextBase_);
  }
  // Every base prime is in: the base primes' sieve is done with.
  if (nextBase_ == 0 && stream_) {
    stream_.reset();
    std::vector<std::uint32_t>().swap(batch_);
  }
}

void PrimeSieve::StrikeBuckets(std::uint64_t segment, std::uint8_t* seg) {
  if (slots_.empty()) return;
  // The segment's size a constant in the walk: a shift and a compare by a
  // register cost the walk about 1% near 10^15 and 2^53.
  if (segmentLog_ == kWideSegmentLog) {
    StrikeBucketsOf<kWideSegmentLog>(segment, seg);
  } else {
    StrikeBucketsOf<kSegmentLog>(segment, seg);
  }
}

template <std::uint32_t kLog>
void PrimeSieve::StrikeBucketsOf(std::uint64_t segment, std::uint8_t* seg) {
  assert(segmentLog_ == kLog);
  Slot& slot = slots_[segment & bucketMask_];
  const std::size_t blocks = slot.blocks.size();
  // Strikes beyond the range's last segment are dropped, not filed.
  const std::uint64_t ahead = segment < lastSegment_ ? lastSegment_ - segment : 0;
  constexpr std::uint32_t kLogBytes = std::uint32_t{1} << kLog;
  for (std::size_t k = 0; k < blocks; ++k) {
    const std::uint8_t* items = slot.blocks[k];
    const std::uint8_t* const stop =
        k + 1 == blocks ? slot.cursor : items + std::size_t{kBlockItems} * kItemBytes;
    for (; items < stop; items += kItemBytes) {
      std::uint64_t item = 0;  // all 8 bytes come from the memcpy; the zero only quiets analysers
      std::memcpy(&item, items, 8);
      const auto q = static_cast<std::uint32_t>(item >> kQShift) & kQMask;
      const auto c = static_cast<std::uint32_t>(item >> kClassShift) & 7;
      auto pos = static_cast<std::uint32_t>(item) & (kLogBytes - 1);
      auto w = static_cast<std::uint32_t>(item >> kWheelShift) & 7;
      do {
        seg[pos] &= kWheel.mask[c][w];
        pos += q * kWheel.gap[w] + kWheel.corr[c][w];
        w = (w + 1) & 7;
      } while (pos < kLogBytes);
      // Another slot: the strike lies 1 to bucketMask_ segments ahead.
      if ((pos >> kLog) <= ahead) {
        Push((segment + (pos >> kLog)) & bucketMask_,
             (item & kKeepMask) | (pos & (kLogBytes - 1)) | std::uint64_t{w} << kWheelShift);
      }
    }
    freeBlocks_.push_back(slot.blocks[k]);  // done with it: the next pushes may take it
  }
  slot.blocks.clear();
  slot.cursor = slot.end = nullptr;
}

void PrimeSieve::Strike(std::uint8_t* seg, std::uint32_t end, const std::size_t* from,
                        const std::size_t* count) {
  [&]<std::size_t... kClass>(std::index_sequence<kClass...>) {
    (
        [&] {
          std::vector<WheelPrime>& list = wheel_[kClass];
          WheelPrime* p = list.data() + std::min(from[kClass], list.size());
          WheelPrime* const stop = list.data() + std::min(count[kClass], list.size());
          for (; p < stop; ++p) StrikeClass<kClass>(seg, end, p->q, p->pos, p->wheel);
        }(),
        ...);
  }
  (std::make_index_sequence<8>());
}

void PrimeSieve::SieveSegment(std::uint64_t segment, std::uint32_t begin, std::uint8_t* into) {
  assert(into == nullptr || (patterns_ == 0 && begin == 0));
  Activate(segment);
  std::uint8_t* seg = into != nullptr ? into : seg_.data();
  const std::uint64_t first = segment << segmentLog_;  // the segment's first byte
  // The range's last segment is sieved up to high only; the next query
  // (beyond high, so outside the contract) would start afresh.
  const std::uint64_t lastByte = high_ / 30;
  stop_ = lastByte - first < segmentBytes_ ? static_cast<std::uint32_t>(lastByte - first + 1)
                                           : segmentBytes_;
  partial_ = stop_ < segmentBytes_;
  // Chunk by chunk, in the L1 cache: the pre-sieve patterns, then the
  // small primes. The others strike the whole segment after.
  const auto& patterns = Patterns();
  static constexpr std::size_t kNone[8] = {};
  static constexpr std::size_t kAll[8] = {~std::size_t{0}, ~std::size_t{0}, ~std::size_t{0},
                                          ~std::size_t{0}, ~std::size_t{0}, ~std::size_t{0},
                                          ~std::size_t{0}, ~std::size_t{0}};
  for (std::uint32_t from = begin; from < stop_;) {
    const std::uint32_t end = std::min((from / kChunkBytes + 1) * kChunkBytes, stop_);
    const std::uint32_t fill =
        (end - from + 15) / 16 * 16;  // from and the segment: multiples of 16
    const std::uint8_t* sources[kGroupCount];
    for (int g = 0; g < patterns_; ++g) {
      const Pattern& pattern = patterns[static_cast<std::size_t>(g)];
      sources[g] = pattern.bytes.data() + (first + from) % pattern.period;
    }
    if (into == nullptr) PreSieve(seg + from, sources, patterns_, fill);
    Strike(seg, end, kNone, smallCount_);
    from = end;
  }
  Strike(seg, stop_, smallCount_, kAll);
  for (auto& list : wheel_) {
    for (WheelPrime& p : list) p.pos -= segmentBytes_;
  }
  StrikeBuckets(segment, seg);
  if (first == 0 && into == nullptr) {
    // The patterns struck their own primes; 1 is no multiple of anything,
    // so it stands, as trial division has it, but is no survivor.
    for (int g = 0; g < patterns_; ++g) {
      for (std::uint32_t p : kGroups[g]) {
        if (p != 1 && p / 30 < stop_) {
          seg[p / 30] |= static_cast<std::uint8_t>(1u << kWheel.bitOf[p % 30]);
        }
      }
    }
    if (!exact_) seg[0] &= 0xFE;
  }
}

std::uint32_t PrimeSieve::Hold(std::uint64_t byte) {
  const std::uint64_t segment = byte >> segmentLog_;
  if (!(loaded_ && segment == segment_ && byte >= first_)) {
    if (loaded_ && !partial_ && segment == segment_ + 1) {
      // The next segment goes on from the current state.
      begin_ = 0;
    } else {
      // Anything else positions every base prime anew, from the query's
      // block on (rounded down to 16 bytes for the pre-sieve).
      begin_ = static_cast<std::uint32_t>(byte & (segmentBytes_ - 1)) & ~15u;
      Position(segment, begin_);
    }
    SieveSegment(segment, begin_);
    segment_ = segment;
    loaded_ = true;
    first_ = (segment << segmentLog_) + begin_;
    valid_ = stop_ - begin_;
  }
  return static_cast<std::uint32_t>(byte - (segment << segmentLog_));
}

bool PrimeSieve::IsPrimeSlow(std::uint64_t n) {
  if (n < 7) return n == 2 || n == 3 || n == 5 || (n == 1 && exact_);
  const std::uint8_t bit = kResidueBit[n % 30];
  if (bit == 0) return false;
  return (seg_[Hold(n / 30)] & bit) != 0;
}

namespace {

// The set bits of from[0..length) (length >= 1), the first byte's under
// head and the last's under tail.
std::uint64_t CountMasked(const std::uint8_t* from, std::uint64_t length, std::uint8_t head,
                          std::uint8_t tail) {
  if (length == 1) return PopCount(from[0] & head & tail);
  return PopCount(from[0] & head) + PopCount(from[length - 1] & tail) +
         CountBits(from + 1, length - 2);
}

}  // namespace

std::uint64_t PrimeSieve::CountSet(const std::uint8_t* bytes, std::uint64_t firstByte,
                                   std::uint64_t a, std::uint64_t b) {
  assert(a >= 7 && a <= b && a / 30 >= firstByte);
  return CountMasked(bytes + (a / 30 - firstByte), b / 30 - a / 30 + 1, kWheel.from[a % 30],
                     kWheel.upTo[b % 30]);
}

std::uint64_t PrimeSieve::CountPrimes(std::uint64_t a, std::uint64_t b) {
  std::uint64_t total = 0;
  for (std::uint64_t p = 2; p <= 5 && p <= b; p += p == 2 ? 1 : 2) total += a <= p ? 1 : 0;
  const std::uint64_t firstByte = a / 30;
  const std::uint64_t lastByte = b / 30;
  std::uint64_t byte = firstByte;
  while (byte <= lastByte) {
    const std::uint8_t* from = seg_.data() + Hold(byte);
    const std::uint64_t stop = std::min(lastByte, first_ + valid_ - 1);
    total += CountMasked(from, stop - byte + 1, byte == firstByte ? kWheel.from[a % 30] : 0xFF,
                         stop == lastByte ? kWheel.upTo[b % 30] : 0xFF);
    byte = stop + 1;
  }
  return total;
}

void PrimeSieve::CopyBytes(std::uint64_t firstByte, std::uint64_t lastByte, std::uint8_t* out) {
  for (std::uint64_t byte = firstByte; byte <= lastByte;) {
    const std::uint8_t* from = seg_.data() + Hold(byte);
    const std::uint64_t stop = std::min(lastByte, first_ + valid_ - 1);
    std::memcpy(out, from, stop - byte + 1);
    out += stop - byte + 1;
    byte = stop + 1;
  }
}

namespace {

// out[0..length) &= from[0..length), 16 bytes at a time (the copies of the
// shared sieve's lanes are ANDed into every block).
void AndInto(std::uint8_t* out, const std::uint8_t* from, std::uint64_t length) {
  std::uint64_t i = 0;
  for (; i + 16 <= length; i += 16) {
    Bytes16 a;
    Bytes16 b;
    std::memcpy(&a, out + i, 16);
    std::memcpy(&b, from + i, 16);
    a &= b;
    std::memcpy(out + i, &a, 16);
  }
  for (; i < length; ++i) out[i] &= from[i];
}

}  // namespace

void PrimeSieve::AndBytes(std::uint64_t firstByte, std::uint64_t lastByte, std::uint8_t* out) {
  for (std::uint64_t byte = firstByte; byte <= lastByte;) {
    const std::uint8_t* from = seg_.data() + Hold(byte);
    const std::uint64_t stop = std::min(lastByte, first_ + valid_ - 1);
    AndInto(out, from, stop - byte + 1);
    out += stop - byte + 1;
    byte = stop + 1;
  }
}

void PrimeSieve::StrikeBytes(std::uint64_t firstByte, std::uint64_t lastByte, std::uint8_t* out) {
  for (std::uint64_t byte = firstByte; byte <= lastByte;) {
    const std::uint64_t segment = byte >> segmentLog_;
    const std::uint64_t end = (segment + 1) << segmentLog_;  // the next segment's first byte
    if (patterns_ == 0 && loaded_ && !partial_ && segment == segment_ + 1 &&
        byte == segment << segmentLog_ && end - 1 <= lastByte) {
      SieveSegment(segment, 0, out);
      assert(stop_ == segmentBytes_);
      segment_ = segment;
      first_ = end;  // no byte of it is in seg_
      valid_ = 0;
      out += segmentBytes_;
      byte = end;
      continue;
    }
    const std::uint64_t stop = std::min(lastByte, end - 1);
    AndBytes(byte, stop, out);
    out += stop - byte + 1;
    byte = stop + 1;
  }
}

std::uint64_t PrimeSieve::NextSurvivor(std::uint64_t n) {
  std::uint64_t found = high_ + 1;
  if (n <= 1 && exact_) {
    found = 1;
  } else if (n <= 2) {
    found = 2;
  } else if (n <= 3) {
    found = 3;
  } else if (n <= 5) {
    found = 5;
  } else {
    const std::uint64_t lastByte = high_ / 30;
    std::uint64_t byte = n / 30;
    std::uint8_t mask = kWheel.from[n % 30];
    while (byte <= lastByte) {
      const std::uint8_t* at = seg_.data() + Hold(byte);
      const std::uint64_t stop = std::min(lastByte, first_ + valid_ - 1);
      for (; byte <= stop; ++byte, ++at, mask = 0xFF) {
        const std::uint32_t bits = *at & mask;
        if (bits != 0) return std::min(30 * byte + kResidues[__builtin_ctz(bits)], high_ + 1);
      }
    }
  }
  return found <= high_ ? found : high_ + 1;
}

}  // namespace velk
