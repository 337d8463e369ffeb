// SharedPrimeSieve: which survivors are prime from 10^12 on, from one sieve
// that every worker of a pass shares.
//
// The survivors of the small primes (PrimeSieve with a strike limit) still
// include composites with larger factors only. PrimeSieve::Beyond strikes
// those larger primes, up to the root of the pass's last number; near 2^53
// that is 5.5 million base primes and, over a long range, 42 MiB of
// buckets. One such sieve walks the pass's range once, in order, and the
// workers take their blocks' bytes from it in turn: the pass keeps a single
// set of base primes and buckets at any thread count, and no base prime is
// positioned anew for a block. Moving the sieve through a block costs a few
// percent of the block's randomised trials, so one lock is enough.
//
// The contract, for the workers of a pass over first..last:
// - every block from first on is handed to Fill (or Skip) exactly once, in
//   ascending order, each block starting right after the previous one; a
//   call for a later block waits until the one before it was filled or
//   skipped;
// - Stop (before the workers are joined) wakes every waiting call.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <vector>

#include "primality/PrimeSieve.h"

namespace velk {

class SharedPrimeSieve {
 public:
  // One worker's copy of the sieve over its block.
  class Block {
   public:
    // For n in the block last filled, n a survivor of PrimeSieve(lo, hi,
    // survivorLimit) (so prime to 30): whether n is prime.
    bool IsPrime(std::uint64_t n) const {
      return (bytes_[n / 30 - firstByte_] & PrimeSieve::kResidueBit[n % 30]) != 0;
    }

   private:
    friend class SharedPrimeSieve;
    std::uint64_t firstByte_ = 0;
    std::vector<std::uint8_t> bytes_;
  };

  // For the blocks of first..last, with survivorLimit <= first and
  // last < 2^53 (so that the numbers are above the square of every
  // survivor prime). Sieves nothing yet.
  SharedPrimeSieve(std::uint64_t first, std::uint64_t last, std::uint64_t survivorLimit);

  // Fills `block` for lo..hi, the next block of the pass (see the contract
  // above), waiting for its turn. False, with nothing filled, once Stop
  // was called. Throws what sieving throws (std::bad_alloc); the sieve is
  // then spent and every later call throws the same.
  bool Fill(std::uint64_t lo, std::uint64_t hi, Block* block);
  // The next block lo..hi will not be filled (its worker gave up on it):
  // later blocks go on. Waits for its turn as Fill does.
  void Skip(std::uint64_t lo, std::uint64_t hi);
  // Every waiting and later call returns at once (Fill: false).
  void Stop();

 private:
  // Waits until lo's turn or Stop; true on lo's turn.
  bool AwaitTurn(std::unique_lock<std::mutex>& lock, std::uint64_t lo);
  void Pass(std::uint64_t hi);

  std::mutex mutex_;
  std::condition_variable turn_;
  PrimeSieve sieve_;
  std::uint64_t next_;  // the first number of the next block
  bool stopped_ = false;
  std::exception_ptr failure_;
};

}  // namespace velk
