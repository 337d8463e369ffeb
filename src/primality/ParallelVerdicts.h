// ParallelVerdicts: primality decided ahead of the driver by a pool of
// worker threads, handed to the driver strictly in ascending order.
//
// The range is cut into blocks; each worker claims the next block, decides
// it with its own SievedVerdicts (the walk a pass on one thread makes) and
// its thread's randomised-test generator, and leaves it in a
// ring of slots; the driver (on the calling thread) reads the blocks in
// order as a stream of segments. A segment is a run of numbers with its
// prime count; every perfect square and every number after a square is a
// segment of its own, so the driver
// can treat them one by one, exactly as the single-threaded loop does. The
// ring bounds the look-ahead (and the memory) whatever the thread count.
//
// A pass may give the workers more to do with each block they decide
// (BlockNotes: the scan has them build the report lines of the intervals
// that lie inside their blocks), so that the driver only hands on texts.
#pragma once

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "primality/ScanThreads.h"
#include "primality/SharedPrimeSieve.h"

namespace velk {

struct VerdictSegment {
  static constexpr std::uint32_t kNoNote = ~std::uint32_t{0};

  std::uint64_t first = 0;
  std::uint64_t last = 0;
  std::uint64_t primes = 0;  // the numbers of [first, last] decided prime
  // What BlockNotes left for the segment: noteBytes bytes from `note` in
  // its block's text (ParallelVerdicts::Note), or kNoNote.
  std::uint32_t note = kNoNote;
  std::uint32_t noteBytes = 0;
};

// More work for the workers on the blocks they decide. Annotate runs on a
// worker's thread, once for each block, with its segments in order; it may
// append texts to `text` and point segments at them (note, noteBytes). It
// must be safe to call from several workers at once.
class BlockNotes {
 public:
  virtual ~BlockNotes() = default;
  virtual void Annotate(std::vector<VerdictSegment>& segments, std::string& text) const = 0;
};

class ParallelVerdicts {
 public:
  // Decides [first, last] (2 <= first <= last < 2^53) with options.deciders
  // workers (at least 1). When a thread cannot be started the pool goes on
  // with those started before it; when none can, throws std::system_error.
  ParallelVerdicts(std::uint64_t first, std::uint64_t last, const ScanThreads& options,
                   const BlockNotes* notes = nullptr);
  // Stops the workers and joins them; blocks decided ahead are dropped.
  ~ParallelVerdicts();
  // The same, early: the workers' memory (sieves, stacks) is given back.
  void Stop() noexcept { Shutdown(); }
  ParallelVerdicts(const ParallelVerdicts&) = delete;
  ParallelVerdicts& operator=(const ParallelVerdicts&) = delete;

  // The next segment, starting right after the last one (the first starts
  // at `first`). While it is not decided yet, calls keepWaiting every few
  // milliseconds; when that returns false, gives up and returns false with
  // nothing consumed. Past `last` returns false at once. Rethrows a
  // worker's failure when its block is reached, except running out of
  // memory: a worker that does hands its block back to the others and
  // ends, giving its memory back; when none is left, returns false with
  // nothing consumed and Alone() true, and the caller decides the rest.
  bool Next(VerdictSegment* segment, const std::function<bool()>& keepWaiting);
  // The text of a segment's note, valid until the next call of Next.
  std::string_view Note(const VerdictSegment& segment) const noexcept {
    if (segment.note == VerdictSegment::kNoNote || held_ == nullptr) return {};
    return std::string_view(held_->text).substr(segment.note, segment.noteBytes);
  }
  // No worker is left to decide the next block (they ran out of memory).
  bool Alone() const noexcept { return alone_; }

  // The worker threads actually started, and the ring's slot count.
  unsigned Workers() const noexcept { return static_cast<unsigned>(threads_.size()); }
  std::size_t Slots() const noexcept { return slots_.size(); }

  // Workers are capped so that their sieves and the ring stay small.
  static constexpr unsigned kMaxWorkers = 24;
  // Each worker's stack (its frames are shallow).
  static constexpr std::size_t kWorkerStackBytes = std::size_t{1} << 20;

 private:
  struct Slot {
    std::uint64_t seq = ~std::uint64_t{0};  // the block it holds
    bool ready = false;
    std::vector<VerdictSegment> segments;
    std::string text;  // the notes' texts
    std::exception_ptr error;
  };

  // A worker thread on a stack of the pool's own, so that joining it gives
  // the stack back at once (the thread library would keep it for reuse).
  struct Thread {
    pthread_t id{};
    void* stack = nullptr;
    std::size_t stackBytes = 0;
  };
  // A block whose worker ran out of memory, for another worker to decide.
  struct Returned {
    std::uint64_t seq, lo, hi;
    bool fill;  // still to be filled from the shared sieve
  };

  static void* WorkerEntry(void* self);
  // Starts a worker: 0 or the error number.
  int StartWorker();
  void WorkerLoop();
  // The worker's claims and blocks until it ends; the lock is free after.
  void WorkerDecides();
  void Shutdown() noexcept;
  // Claims the next block under the lock; false when there is none or the
  // pool is stopping.
  // fill: the block is to be filled from the shared sieve, in its turn.
  bool Claim(std::unique_lock<std::mutex>& lock, std::uint64_t* seq, std::uint64_t* lo,
             std::uint64_t* hi, bool* fill);

  const std::uint64_t first_;
  const std::uint64_t last_;
  const ScanThreads options_;
  const BlockNotes* const notes_;
  // The sieve of the larger primes that the workers share (where the sieve
  // route pays).
  std::optional<SharedPrimeSieve> shared_;

  std::mutex mutex_;
  std::condition_variable workAvailable_;  // a slot was freed, or stopping
  std::condition_variable blockReady_;     // a block was decided
  std::vector<Slot> slots_;
  std::uint64_t nextSeq_ = 0;   // the next block to claim
  std::uint64_t nextLow_ = 0;   // its first number
  std::uint64_t freedSeq_ = 0;  // blocks below this are consumed
  bool stopping_ = false;
  std::atomic<bool> abandon_{false};  // the blocks in hand are not needed any more
  // Workers that may still take a block: not ended for lack of memory,
  // nor for want of a block to claim. At 0 nobody decides a block handed
  // back: the driver decides alone.
  unsigned live_ = 0;
  std::vector<Returned> returned_;

  // The driver's side (touched by the calling thread only).
  std::uint64_t readSeq_ = 0;
  std::size_t readPos_ = 0;
  const Slot* reading_ = nullptr;  // the ready slot of readSeq_, if held
  // The block of the segment handed out last: freed at the next call, so
  // that its notes stay readable until then.
  const Slot* held_ = nullptr;
  bool usedUp_ = false;         // held_ is used up
  std::uint64_t position_ = 0;  // the next number to hand out

  bool alone_ = false;

  unsigned workers_ = 0;  // set before the first worker starts
  std::vector<Thread> threads_;
};

}  // namespace velk
