// PrimeSieve: a segmented sieve of Eratosthenes on the mod-30 wheel. One
// byte holds the 8 numbers of a block of 30 that are prime to 2, 3 and 5;
// a segment (512 KiB or 1 MiB, SegmentLogFor) is sieved at a time, as the
// queries ascend.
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
// Beyond mode strikes out only the primes from a first one (above the
// survivors' limit) up to the square root: beside a survivor sieve it tells
// which survivors are prime, without striking the small primes twice. It
// may take the base primes of some residue classes mod 30 only: sieves of
// complementary classes share the work, their bytes ANDed.
//
// Instances share nothing mutable: several may sieve disjoint blocks of one
// range in parallel threads. Memory stays bounded at any range below 2^53:
// the segment (at most 1 MiB), the pre-sieve patterns and the primes below 2^20
// (made once and shared read-only), up to 16 bytes per base prime up to
// 2^20 (4 in the list, and a 12-byte wheel state or a 6-byte bucket item)
// and beyond 2^20 no list at all: those base primes come in order from a
// small sieve of their own and only wait in the buckets, 6 bytes each
// (and the blocks' spare room, in chunks of 2 MiB), while a multiple of theirs
// lies ahead in the range (near 2^53 at most the 5.5 million primes up to
// its root: 32 MiB over a long range, far less over a short one).
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "number/IntegerSqrt.h"

namespace velk {

class PrimeSieve {
 public:
  // The segment's length in bytes (30 numbers each), 2^kSegmentLog: half
  // the L2 cache of today's cores (1 MiB); from 10^11 up, where the buckets
  // weigh, 512 KiB sieves a tenth faster than 256 KiB. Every sieve whose
  // largest striking prime lies below 2^20 (every range below 10^12) has
  // this one.
  static constexpr std::uint32_t kSegmentLog = 19;
  static constexpr std::uint32_t kSegmentBytes = 1u << kSegmentLog;
  // The wide segment, 2^kWideSegmentLog bytes, for sieves whose largest
  // striking prime lies in [kWideFrom, kWideBelow): there a bucket prime
  // strikes a segment a few times, and twice the segment halves the pushes
  // and pops of the buckets per strike, which outweighs its spill out of
  // L2. Below, the segment's own strikes weigh more (1..10^9 and 10^11..
  // +10^9 sieve 4% slower with it); above, the buckets are mostly primes
  // that strike a segment once at most, and a longer segment only keeps
  // more of them waiting (3*10^14 and 2^53 sieve 5-6% slower with it).
  // Measured on one pinned core, +10^8 rows against the 512 KiB segment:
  // 10^13 0.90, 10^14 0.96, 2.6*10^14 0.98, 2.7*10^14 and 2.8*10^14 1.05,
  // 10^15 and 2^53 1.06; so up to ends of 2.56*10^14 (a root of 1.6*10^7).
  static constexpr std::uint32_t kWideSegmentLog = 20;
  static constexpr std::uint64_t kWideFrom = std::uint64_t{1} << 20;
  static constexpr std::uint64_t kWideBelow = 16000000;
  // The segment's log2 for a sieve whose primes strike up to `limit` (the
  // root of the range's end, or a strike limit below it), chosen once at
  // its construction. The lanes of a pass's shared sieve all have the same;
  // a worker's full block (2^20 bytes, on a multiple of its size) holds
  // whole segments of either size, which the lanes strike straight in.
  static constexpr std::uint32_t SegmentLogFor(std::uint64_t limit) {
    return limit >= kWideFrom && limit < kWideBelow ? kWideSegmentLog : kSegmentLog;
  }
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
  // Beyond mode: strikes out the multiples (from their squares on) of the
  // primes above `survivorLimit` up to the square root of high only. For n
  // in low..high above that root, n is prime exactly when it survives both
  // this sieve and PrimeSieve(low, high, survivorLimit).
  // classes: only the base primes of these residue classes mod 30 (bits as
  // in kResidueBit) strike. Sieves whose classes together are all eight
  // strike, ANDed, exactly what one sieve of every class does, each with a
  // share of the work and of the buckets. halves: of those, only the primes
  // p whose p / 30 is even (bit 0) or odd (bit 1): a class split in two
  // more shares.
  static PrimeSieve Beyond(std::uint64_t low, std::uint64_t high, std::uint64_t survivorLimit,
                           std::uint8_t classes = kAllClasses, std::uint8_t halves = kBothHalves);
  static constexpr std::uint8_t kAllClasses = 0xFF;
  static constexpr std::uint8_t kBothHalves = 3;
  // The sieves above with the segment 2^segmentLog (kSegmentLog or
  // kWideSegmentLog) whatever their limit would choose: the bytes never
  // depend on it (tests and benchmarks).
  static PrimeSieve WithSegment(std::uint64_t low, std::uint64_t high, std::uint64_t strikeLimit,
                                std::uint32_t segmentLog);
  static PrimeSieve BeyondWithSegment(std::uint64_t low, std::uint64_t high,
                                      std::uint64_t survivorLimit, std::uint8_t classes,
                                      std::uint32_t segmentLog);
  std::uint32_t SegmentLog() const noexcept { return segmentLog_; }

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
  // The numbers of a..b (7 <= a <= b) whose bits are set in a copy of a
  // sieve's bytes that starts with byte firstByte (at most a / 30).
  static std::uint64_t CountSet(const std::uint8_t* bytes, std::uint64_t firstByte, std::uint64_t a,
                                std::uint64_t b);
  // The smallest prime (survivor) >= n, or high + 1 when none is left up to
  // high. A query like the others: it moves the sieve forward.
  std::uint64_t NextSurvivor(std::uint64_t n);

  // The sieve's bytes firstByte..lastByte (bit k of byte b: the number
  // 30 b + the k-th residue prime to 30, kResidueBit) into out, for bytes
  // up to high / 30. A query like the others: it moves the sieve forward.
  void CopyBytes(std::uint64_t firstByte, std::uint64_t lastByte, std::uint8_t* out);
  // The same bytes ANDed into out (which holds lastByte - firstByte + 1).
  void AndBytes(std::uint64_t firstByte, std::uint64_t lastByte, std::uint8_t* out);
  // The same as AndBytes, but a sieve without pre-sieve patterns (Beyond)
  // strikes each whole segment of firstByte..lastByte that follows the one
  // it holds straight into out: no copy of its own to fill and AND, which
  // the shared sieve's lanes made for every block on another core's cache.
  // The segment is then not held: a later query in it positions anew.
  void StrikeBytes(std::uint64_t firstByte, std::uint64_t lastByte, std::uint8_t* out);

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
  // A bucketed base prime in 6 bytes (near 2^53 millions of them wait in
  // the buckets): pos inside the bucket's segment (20 bits, room for the
  // wide segment), the multiplier's wheel index (3), the residue class (3)
  // and q (22: q < 2^22 below 2^53), low bits first.
  static constexpr std::uint32_t kItemBytes = 6;
  // The buckets: one slot per segment, modulo their count, each a chain of
  // blocks of kBlockItems from one pool (so they hold little more than
  // the bucket primes themselves). The pool grows by chunks of 2 MiB
  // (kChunkBlocks blocks, one huge page where the system has them), which
  // never move; a block has 8 bytes to spare, so that each item is read as
  // one 8-byte word.
  static constexpr std::uint32_t kBlockItems = 1024;
  static constexpr std::uint32_t kBlockBytes = kBlockItems * kItemBytes + 8;
  static constexpr std::size_t kChunkBytes2M = std::size_t{1} << 21;
  static constexpr std::uint32_t kChunkBlocks = kChunkBytes2M / kBlockBytes;
  // A slot's items are written at `cursor`, in its last block, up to `end`
  // (both null while it has no block): a push is a compare and an 8-byte
  // store (the block's spare bytes take the two beyond the item).
  struct Slot {
    std::vector<std::uint8_t*> blocks;
    std::uint8_t* cursor = nullptr;
    std::uint8_t* end = nullptr;
  };

  PrimeSieve() = default;
  bool IsPrimeSlow(std::uint64_t n);
  bool InClasses(std::uint64_t p) const {
    return (kResidueBit[p % 30] & classes_) != 0 && ((halves_ >> (p / 30 % 2)) & 1) != 0;
  }
  // The classes of the base primes in sieve byte `byte` that strike.
  std::uint8_t ClassesAt(std::uint64_t byte) const {
    return ((halves_ >> (byte % 2)) & 1) != 0 ? classes_ : 0;
  }
  // Makes seg_ hold the block of 30 numbers `byte`; its offset in seg_.
  std::uint32_t Hold(std::uint64_t byte);
  // Strikes the primes from strikeFrom (7: all, with the pre-sieve
  // patterns) up to strikeLimit, in segments of 2^segmentLog bytes (0: the
  // one SegmentLogFor chooses).
  void Init(std::uint64_t high, std::uint64_t strikeFrom, std::uint64_t strikeLimit,
            std::uint32_t segmentLog = 0);
  // The bucket primes in ascending order: RewindBase starts again from the
  // first, nextBase_ is the next one not yet in the buckets (0: none left).
  void RewindBase();
  void AdvanceBase();
  // Streamed base primes: the next batch from the base primes' own sieve.
  void RefillBase();
  // Sets every prime's next multiple for a sieve that starts at byte
  // `begin` of segment `segment`.
  void Position(std::uint64_t segment, std::uint32_t begin);
  // Adds the primes whose square lies before the segment's end.
  void Activate(std::uint64_t segment);
  // Files p's strike at p * multiplier under its segment.
  void AddBucket(std::uint64_t p, std::uint64_t multiplier);
  // Sieves bytes begin..stop_ of the segment (stop_: its end, or high's)
  // into seg_, or, with `into` (no pre-sieve patterns, begin 0), strikes
  // them in into[0..stop_), which the caller has filled.
  void SieveSegment(std::uint64_t segment, std::uint32_t begin, std::uint8_t* into = nullptr);
  // Strikes with the wheel primes of each class, those from index `from`
  // up to `count` of it (capped at the class's size).
  void Strike(std::uint8_t* seg, std::uint32_t end, const std::size_t* from,
              const std::size_t* count);
  void StrikeBuckets(std::uint64_t segment, std::uint8_t* seg);
  template <std::uint32_t kLog>
  void StrikeBucketsOf(std::uint64_t segment, std::uint8_t* seg);
  void Push(std::uint64_t slot, std::uint64_t item) {
    Slot& s = slots_[slot];
    if (s.cursor == s.end) NewBlock(s);
    std::memcpy(s.cursor, &item, 8);
    s.cursor += kItemBytes;
  }
  void NewBlock(Slot& slot);
  void ClearSlot(Slot& slot);

  std::uint64_t high_ = 0;
  bool exact_ = true;
  std::uint8_t classes_ = kAllClasses;  // the residue classes of the base primes that strike
  std::uint8_t halves_ = kBothHalves;   // and the parities of their p / 30
  int patterns_ = 0;                    // pre-sieve patterns in use (a prefix of the groups)

  std::uint64_t lastByte_ = 0;     // high_ / 30
  std::uint64_t lastSegment_ = 0;  // lastByte_'s segment
  std::uint64_t limit_ = 0;        // the largest base prime is at most this

  // The listed base primes that are not pre-sieved: all of them up to a
  // limit below 2^20, otherwise those below kBucketFrom.
  std::vector<std::uint32_t> primes_;
  std::size_t bucketStart_ = 0;  // primes_[bucketStart_..] go to buckets
  std::size_t nextWheel_ = 0;    // the next wheel prime to activate
  std::size_t nextBucket_ = 0;   // the next listed bucket prime to activate
  // Of each residue class, the wheel primes that strike by chunks (those
  // below kChunkFrom, the first ones of wheel_[class]).
  std::size_t smallCount_[8] = {};
  std::uint64_t nextBase_ = 0;  // the next bucket prime to activate, 0: none
  // Streamed bucket primes (a limit from 2^20 on): they come from an exact
  // sieve of streamFrom_..limit_, a batch at a time.
  std::unique_ptr<PrimeSieve> stream_;
  std::uint64_t streamFrom_ = 0;
  std::uint64_t streamByte_ = 0;  // its next byte to read
  std::vector<std::uint32_t> batch_;
  std::size_t batchNext_ = 0;
  // Position's room for a batch's primes that strike the range.
  struct Striker {
    std::uint32_t p;
    std::uint64_t m;
  };
  std::vector<Striker> strikers_;

  // The active wheel primes, one list per residue class (so that each list
  // strikes with one unrolled loop, without a branch per prime on its
  // class), each in ascending order.
  std::vector<WheelPrime> wheel_[8];
  std::vector<Slot> slots_;
  struct FreeChunk {
    void operator()(std::uint8_t* chunk) const noexcept;
  };
  std::vector<std::unique_ptr<std::uint8_t[], FreeChunk>> chunks_;
  std::vector<std::uint8_t*> freeBlocks_;
  std::uint64_t bucketMask_ = 0;

  std::uint32_t segmentLog_ = kSegmentLog;
  std::uint32_t segmentBytes_ = kSegmentBytes;  // 2^segmentLog_
  std::vector<std::uint8_t> seg_;
  // Segments lie on a fixed grid of segmentBytes_ bytes. seg_ holds the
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
