// PrimeSieve: a segmented sieve of Eratosthenes on the mod-30 wheel. One
// byte holds the 8 numbers of a block of 30 that are prime to 2, 3 and 5;
// a segment of kSegmentBytes bytes is sieved at a time, as the queries
// ascend.
//
// Each segment starts as the AND of pre-sieved patterns (the multiples of
// 7..89 already struck). Primes below kBucketFrom then strike the segment
// with an unrolled loop per residue class (those below kChunkFrom one L1
// chunk after the other); larger ones, which strike a segment at most a
// few times, wait in buckets keyed by the segment of their next multiple,
// so a segment only meets the primes that strike it.
//
// Exact mode strikes out the multiples of every prime up to the square root
// of the range's end, so IsPrime gives IsPrimeTrial's verdict for every
// integer of the range, its quirk included: 1 counts as prime, 0 does not.
// Survivor mode strikes out only multiples of primes up to a limit well
// below the square root: a struck number is composite, a survivor still
// needs a real test (2, 3, 5 and the striking primes themselves survive,
// 1 does not).
//
// Instances share nothing mutable: several may sieve disjoint blocks of one
// range in parallel threads. Memory stays small: the 256 KiB segment, about
// 13 bytes per base prime (the list, and a wheel state or a bucket entry;
// below 10^12 at most the 78498 primes below 10^6) and the pre-sieve
// patterns and the primes below 2^20, made once and shared read-only.
#pragma once

#include <cstdint>
#include <vector>

#include "primality/IntegerSqrt.h"

namespace velk {

class PrimeSieve {
 public:
  // The segment's length in bytes (30 numbers each): half the L2 cache.
  static constexpr std::uint32_t kSegmentLog = 18;
  static constexpr std::uint32_t kSegmentBytes = 1u << kSegmentLog;
  // Primes below kChunkFrom, which strike a segment thousands of times,
  // strike it one chunk (the L1 data cache) after the other.
  static constexpr std::uint32_t kChunkBytes = 1u << 15;
  static constexpr std::uint32_t kChunkFrom = 1u << 12;
  // From here on base primes go through the buckets.
  static constexpr std::uint32_t kBucketFrom = 1u << 17;
  // The bit of each residue mod 30 in a byte; 0 for those not prime to 30.
  static constexpr std::uint8_t kResidueBit[30] = {0, 1, 0, 0,  0, 0, 0, 2,  0, 0,
                                                   0, 4, 0, 8,  0, 0, 0, 16, 0, 32,
                                                   0, 0, 0, 64, 0, 0, 0, 0,  0, 128};

  // Exact primality for low..high (high below 2^53).
  PrimeSieve(std::uint64_t low, std::uint64_t high);
  // Strikes out multiples of the primes up to strikeLimit only.
  PrimeSieve(std::uint64_t low, std::uint64_t high, std::uint64_t strikeLimit);

  // Queries are for n up to high. They are fast when they ascend (as the
  // scan's do); a jump ahead or a step back to an earlier segment
  // positions every base prime anew.
  bool IsPrime(std::uint64_t n) {
    if (n >= 7) {
      const std::uint64_t offset = n / 30 - first_;
      if (offset < valid_) return (seg_[begin_ + offset] & kResidueBit[n % 30]) != 0;
    }
    return IsPrimeSlow(n);
  }
  // The primes (survivors) in a..b, a <= b.
  std::uint64_t CountPrimes(std::uint64_t a, std::uint64_t b);
  // The smallest prime (survivor) >= n, or high + 1 when none is left up to
  // high. A query like the others: it moves the sieve forward.
  std::uint64_t NextSurvivor(std::uint64_t n);

  bool Exact() const noexcept { return exact_; }

 private:
  // A base prime below kBucketFrom: p = 30 q + kResidues[residue], next
  // strike at byte pos of the current segment (pos may lie beyond it) with
  // the multiplier's wheel index wheel.
  struct WheelPrime {
    std::uint32_t q;
    std::uint32_t pos;
    std::uint8_t residue;
    std::uint8_t wheel;
  };
  // A bucketed base prime: q << 3 | residue, and pos | wheel << 29 with pos
  // inside the bucket's segment.
  struct BucketPrime {
    std::uint32_t qResidue;
    std::uint32_t posWheel;
  };
  // The buckets: one slot per segment, modulo their count, each a chain of
  // blocks of kBlockItems from one pool (so they hold little more than
  // the bucket primes themselves).
  static constexpr std::uint32_t kBlockItems = 1024;
  struct Slot {
    std::vector<std::uint32_t> blocks;  // indices into the pool
    std::uint32_t last = kBlockItems;   // items in the last block
  };

  bool IsPrimeSlow(std::uint64_t n);
  // Makes seg_ hold the block of 30 numbers `byte`; its offset in seg_.
  std::uint32_t Hold(std::uint64_t byte);
  void Init(std::uint64_t low, std::uint64_t high, std::uint64_t strikeLimit);
  // Sets every prime's next multiple for a sieve that starts at byte
  // `begin` of segment `segment`.
  void Position(std::uint64_t segment, std::uint32_t begin);
  // Adds the primes whose square lies before the segment's end.
  void Activate(std::uint64_t segment);
  // Files p's strike at p * multiplier under its segment.
  void AddBucket(std::uint64_t p, std::uint64_t multiplier);
  // Sieves bytes begin..stop_ of the segment (stop_: its end, or high's).
  void SieveSegment(std::uint64_t segment, std::uint32_t begin);
  static void Strike(std::uint8_t* seg, std::uint32_t end, WheelPrime* begin, WheelPrime* stop);
  void StrikeBuckets(std::uint64_t segment);
  void Push(std::uint64_t slot, BucketPrime prime);
  void ClearSlot(Slot& slot);

  std::uint64_t high_ = 0;
  bool exact_ = true;
  int patterns_ = 0;  // pre-sieve patterns in use (a prefix of the groups)

  std::vector<std::uint32_t> primes_;  // the base primes that are not pre-sieved
  std::size_t bucketStart_ = 0;        // primes_[bucketStart_..] go to buckets
  std::size_t nextWheel_ = 0;          // the next wheel prime to activate
  std::size_t nextBucket_ = 0;         // the next bucket prime to activate
  std::size_t smallCount_ = 0;         // primes_[..smallCount_] strike by chunks
  std::vector<WheelPrime> wheel_;
  std::vector<Slot> slots_;
  std::vector<BucketPrime> pool_;
  std::vector<std::uint32_t> freeBlocks_;
  std::uint64_t bucketMask_ = 0;

  std::vector<std::uint8_t> seg_;
  // Segments lie on a fixed grid of kSegmentBytes bytes. seg_ holds the
  // bytes begin_..stop_ of segment segment_: from first_ on, valid_ bytes.
  std::uint64_t segment_ = 0;
  std::uint32_t begin_ = 0;
  std::uint32_t stop_ = 0;
  std::uint64_t first_ = 0;
  std::uint64_t valid_ = 0;
  bool loaded_ = false;
  bool partial_ = false;  // seg_ was sieved only up to high
};

}  // namespace velk
