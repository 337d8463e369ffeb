// SharedPrimeSieve: the larger primes' part of the exact sieve from 10^12
// on, in sieves that every worker of a pass shares (ParallelVerdicts uses it
// for passes that end from about 1.8 * 10^13, a root of 2^22).
//
// Each worker strikes the small primes (PrimeSieve with a strike limit)
// over its own block; what they leave still includes composites with
// larger factors only. PrimeSieve::Beyond strikes those larger primes, up
// to the root of the pass's last number; near 2^53
// that is 5.5 million base primes and, over a long range, 42 MiB of
// buckets. Such a sieve walks the pass's range once, in order, and the
// workers take their blocks' bytes from it in turn: the pass keeps a single
// set of base primes and buckets at any thread count, and no base prime is
// positioned anew for a block.
//
// Taking turns makes the sieve's walk a part of the pass that no second
// core can speed up, and with the verdicts the sieve's it is most of a
// block's work. So the base primes are split by residue class
// mod 30 (and, for 16, by the parity of p / 30) among 1, 2, 4, 8 or 16
// lanes, each a Beyond sieve of its classes with
// its own turns: a worker takes its block through the lanes in order
// (each striking its primes into the block), and while it is in
// one lane, the workers of the blocks before and after it are in the
// others. Every lane still walks the range once, with its share of the base
// primes and buckets.
//
// The contract, for the workers of a pass over first..last:
// - every block from first on is handed to Fill (or Skip) exactly once, in
//   ascending order, each block starting right after the previous one; a
//   call for a later block waits, lane by lane, until the one before it
//   was filled or skipped there;
// - Stop (before the workers are joined) wakes every waiting call.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "primality/PrimeSieve.h"

namespace velk {

class SharedPrimeSieve {
 public:
  // One worker's copy of the sieve over its block: Start fills it with the
  // sieve of the smaller primes over the block, Fill strikes the larger
  // ones into it, and then its numbers are the exact sieve's: every number
  // of lo..hi struck once by each of its prime factors up to the root, the
  // primes alone standing.
  class Block {
   public:
    // The bytes of `small` (PrimeSieve(lo, hi, survivorLimit), a query like
    // the others) over lo..hi: the block to fill next.
    void Start(std::uint64_t lo, std::uint64_t hi, PrimeSieve& small) {
      firstByte_ = lo / 30;
      bytes_.resize(hi / 30 - lo / 30 + 1);
      small.CopyBytes(firstByte_, hi / 30, bytes_.data());
    }
    // For n in the block last started and filled: whether n is prime.
    bool IsPrime(std::uint64_t n) const {
      return (bytes_[n / 30 - firstByte_] & PrimeSieve::kResidueBit[n % 30]) != 0;
    }
    // The primes in a..b, within the block so filled.
    std::uint64_t CountPrimes(std::uint64_t a, std::uint64_t b) const {
      return PrimeSieve::CountSet(bytes_.data(), firstByte_, a, b);
    }

   private:
    friend class SharedPrimeSieve;
    std::uint64_t firstByte_ = 0;
    std::vector<std::uint8_t> bytes_;
  };

  // For the blocks of first..last, with survivorLimit <= first and
  // last < 2^53 (so that the numbers are above the square of every
  // survivor prime), in `lanes` lanes (1, 2, 4, 8 or 16; others are rounded
  // down to one of these). Sieves nothing yet.
  SharedPrimeSieve(std::uint64_t first, std::uint64_t last, std::uint64_t survivorLimit,
                   unsigned lanes = 1);

  // Strikes the larger primes into `block`, started for lo..hi, the next
  // block of the pass (see the contract above), waiting for its turn in
  // each lane. Each lane strikes its whole segments straight into the
  // block's bytes (PrimeSieve::StrikeBytes), which stay in the worker's
  // cache, and ANDs in only the parts of segments that blocks share. False once Stop was called
  // (the block is then of no use). Throws what sieving throws
  // (std::bad_alloc); the lane is then spent and every later call that
  // reaches it throws the same.
  bool Fill(std::uint64_t lo, std::uint64_t hi, Block* block);
  // The next block lo..hi will not be filled (its worker gave up on it, in
  // Fill or before): later blocks go on. Waits for its turn in each lane
  // that the block has not passed yet.
  void Skip(std::uint64_t lo, std::uint64_t hi);
  // Positions the next lane that nobody has positioned yet at the pass's
  // first number (each lane once; nothing when all are), so that the
  // first blocks do not wait for every lane to position its base primes in
  // turn. False when every lane was taken already. Any worker may call it,
  // at any time; throws as Fill does.
  bool PrepareNextLane();
  // Every waiting and later call returns at once (Fill: false).
  void Stop();

  unsigned Lanes() const noexcept { return static_cast<unsigned>(lanes_.size()); }
  static constexpr unsigned kMostLanes = 16;

 private:
  // A call waiting for its block's turn in a lane, on the waiting thread's
  // stack: each is woken alone when its turn comes (a wake-up of every
  // waiting worker at each turn cost more CPU than the lanes save). It
  // sleeps at once: a spin of some 2048 pauses before the sleep left the
  // pass's time as it was at 3 workers from 10^15 and took 2% more CPU at
  // 15 on a loaded machine.
  struct Waiter {
    std::uint64_t lo;
    std::condition_variable turn;
    Waiter* next;
  };
  struct Lane {
    explicit Lane(PrimeSieve&& s, std::uint64_t first) : sieve(std::move(s)), next(first) {}
    std::mutex mutex;
    PrimeSieve sieve;
    std::uint64_t next;  // the first number of the next block
    bool stopped = false;
    std::exception_ptr failure;
    Waiter* waiting = nullptr;  // the calls waiting for their turn
    // Wakes the waiting calls whose turn has come, or all of them.
    void Wake(bool all);
  };

  // Waits until the lane reaches lo or Stop. True when lo's block is the
  // lane's next (its turn); false when stopped or the block has passed it.
  static bool AwaitTurn(Lane& lane, std::unique_lock<std::mutex>& lock, std::uint64_t lo);
  static void Pass(Lane& lane, std::uint64_t hi);

  const std::uint64_t first_;
  std::vector<std::unique_ptr<Lane>> lanes_;
  std::atomic<unsigned> prepared_{0};  // lanes handed to PrepareNextLane
};

}  // namespace velk
