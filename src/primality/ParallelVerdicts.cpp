#include "primality/ParallelVerdicts.h"

#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "number/IntegerSqrt.h"
#include "number/NumberLimits.h"
#include "number/SquareSteps.h"
#include "primality/PrimeSieve.h"
#include "primality/SievedVerdicts.h"
#include "primality/SurvivorPolicy.h"

namespace velk {
namespace {

constexpr std::uint64_t kProbableStart = kProbableFrom;

// A wait hands the caller its turn (keepWaiting: the scan reports to its
// sink) first after kFirstWait, then every kWaitSlice: short waits (the
// first blocks, a busy machine) then leave the reports, and with them the
// results file's flushes, where one thread has them.
constexpr auto kFirstWait = std::chrono::milliseconds(12);
constexpr auto kWaitSlice = std::chrono::milliseconds(4);
// The first kRamp blocks of a pass grow from 1/2^kRamp of the full size.
constexpr std::uint64_t kRamp = 9;

// Near the range's end a block is at most 1/kTailShares of what is left.
// A fixed share, not one per worker: the blocks, and with them the
// segments, are the same for every worker count.
constexpr std::uint64_t kTailShares = 16;

// From this root of the pass's end (ends from about 1.8 * 10^13) the
// workers share the sieve of the larger primes; below it each positions its
// own exact sieve's base primes for every block, as below 10^12, without
// the lanes' turns (15 workers at 10^12 took two thirds of the time of the
// shared sieve's; at 10^14 the own sieves took a third more, and near
// 10^15 more than twice the time and four times the memory).
constexpr std::uint64_t kSharedFromRoot = std::uint64_t{1} << 22;

// Where the workers' own exact sieves decide from 10^12 (below
// kSharedFromRoot), a block is this many times ScanThreads::probableBlock:
// each block positions the worker's base primes anew, and at 10^12 that
// took a twentieth of the pass (3 workers over 10^12..+10^10: 0.53 s,
// 0.56 s with blocks of two segments; 16 times was no faster). The blocks
// still halve near the range's end.
constexpr std::uint64_t kOwnSieveBlocks = 4;

// Workers per lane of the shared sieve of the larger primes, up to its 16
// lanes: with the verdicts the sieve's, a lane's walk is most of each
// block's work, three quarters of it from 10^15, and a block waits for the
// one before it in every lane. Since the lanes strike straight into the
// blocks, a lane costs little beyond its share of the walk: at 3 workers
// near 10^15, 4 lanes took 0.30 s where 2 took 0.32 s; at 15 workers over
// 10^15..+10^10, 16 lanes took 0.37-0.52 s where 8 took 0.43-0.55 s (each
// of the 8 walked 0.37 s of the 0.57 s of a pass).
constexpr unsigned kWorkersPerLane = 1;

// Above this many workers the lanes are 8 again: a lane takes about 3 MiB
// (its segment, its base primes' own sieve, its buckets' spare room), and
// near 2^53 16 lanes beside 24 workers took 137 MiB, past the 128 MiB that
// a pass stays below (8 lanes: 111 MiB; 16 beside 15 workers: 120 MiB).
constexpr unsigned kMostWorkersForAllLanes = 16;

// One worker's deciders: its own SievedVerdicts (made when first needed,
// then queried in ascending order, jumping ahead from block to block), the
// same walk as a pass on one thread, and its copy of the shared sieve of
// the larger primes over its block, which the small primes' sieve of the
// block makes exact.
class BlockDecider {
 public:
  // ownSieve: from 10^12 the worker's own exact sieve decides its blocks
  // (no shared sieve in the pass), positioned anew for each, as below.
  BlockDecider(std::uint64_t first, std::uint64_t last, const ScanThreads& options,
               const std::atomic<bool>& abandon, bool ownSieve)
      : verdicts_(first, last, options.seed, ownSieve, options.route),
        withinBlocks_(!verdicts_.SieveDecides()),
        options_(options),
        abandon_(abandon) {}

  // The next block is [lo, hi], all in one zone. fill: from the shared
  // sieve; the block of it to fill then, started with the small primes'
  // bytes (otherwise nullptr: from 10^12 its survivors take the randomised
  // test).
  SharedPrimeSieve::Block* Begin(std::uint64_t lo, std::uint64_t hi, bool fill) {
    if (lo < kProbableStart || !withinBlocks_) return nullptr;
    SharedPrimeSieve::Block* primes = fill ? &primes_ : nullptr;
    verdicts_.Within(lo, hi, primes);
    return primes;
  }

  // The segments of [lo, hi], the block begun last (and filled, where it
  // is to be). Gives up half way when the pool is told to stop: a block takes
  // long from 10^12, and the pass that stops waits for the join.
  void Decide(std::uint64_t lo, std::uint64_t hi, std::vector<VerdictSegment>& out) {
    out.clear();
    std::uint64_t root = RootAtOrAbove(lo);
    std::uint64_t square = root * root;  // the smallest square >= p
    std::uint64_t p = lo;
    while (p <= hi && !abandon_.load(std::memory_order_relaxed)) {
      if (p == square || IsSquare(p - 1)) {
        if (p == square) {
          ++root;
          square = root * root;
        }
        const PrimeVerdicts::Verdict verdict = verdicts_.IsPrime(p);
        out.push_back({p, p, verdict == PrimeVerdicts::Verdict::kPrime ? 1u : 0u});
        ++p;
        CountPiece();
        continue;
      }
      const std::uint64_t checkpointEnd = (p / options_.checkpoint + 1) * options_.checkpoint - 1;
      const std::uint64_t end = std::min({hi, square - 1, checkpointEnd});
      out.push_back({p, end, verdicts_.CountRun(p, end)});
      p = end + 1;
      CountPiece();
    }
  }

 private:
  void CountPiece() {
    if (options_.watch != nullptr) options_.watch->PieceDecided();
  }

  SievedVerdicts verdicts_;
  // From 10^12 each block's own sieves decide it (the shared sieve's copy
  // struck by the small primes, or the survivors for the randomised test),
  // not the worker's exact sieve over the range.
  const bool withinBlocks_;
  const ScanThreads& options_;
  const std::atomic<bool>& abandon_;
  SharedPrimeSieve::Block primes_;  // its block of the shared sieve
};

}  // namespace

unsigned AllCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
  const unsigned hardware = std::thread::hardware_concurrency();
  return hardware > 0 ? hardware : 1;
}

ParallelVerdicts::ParallelVerdicts(std::uint64_t first, std::uint64_t last,
                                   const ScanThreads& options, const BlockNotes* notes)
    : first_(first),
      last_(last),
      options_(options),
      notes_(notes),
      nextLow_(first),
      position_(first) {
  const unsigned workers = std::clamp(options.deciders, 1u, kMaxWorkers);
  workers_ = workers;
  // Enough slots that every worker has a block in hand and one waiting.
  slots_.resize(std::clamp<std::size_t>(std::size_t{3} * workers, 4, 128));
  if (last >= kProbableStart && IntegerSqrt(last) >= kSharedFromRoot &&
      SieveDecides(std::max(first, kProbableStart), last, options.route)) {
    // About a lane for each worker (kWorkersPerLane), and the first
    // workers position the lanes' base primes side by side.
    unsigned lanes = 1;
    while (lanes < SharedPrimeSieve::kMostLanes && kWorkersPerLane * lanes < workers) lanes *= 2;
    if (workers > kMostWorkersForAllLanes) lanes = SharedPrimeSieve::kMostLanes / 2;
    shared_.emplace(std::max(first, kProbableStart), last, kStrikeLimit, lanes);
  }
  threads_.reserve(workers);
  // A worker out of memory hands its block back here and ends: the room is
  // taken now, as a push at that moment could itself fail outside any catch.
  returned_.reserve(workers);
  int error = 0;
  for (unsigned i = 0; i < workers && error == 0; ++i) error = StartWorker();
  // Fewer workers than asked for still decide every block; none at all is
  // the caller's to handle (it decides alone).
  if (threads_.empty()) throw std::system_error(error, std::generic_category(), "pthread_create");
}

ParallelVerdicts::~ParallelVerdicts() {
  Shutdown();
}

void* ParallelVerdicts::WorkerEntry(void* self) {
  static_cast<ParallelVerdicts*>(self)->WorkerLoop();
  return nullptr;
}

int ParallelVerdicts::StartWorker() {
  // The workers' frames are shallow; a guard page below catches an overrun.
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t bytes = kWorkerStackBytes + page;
  void* stack = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED) return errno;
  ::mprotect(stack, page, PROT_NONE);
  pthread_attr_t attr;
  int error = ::pthread_attr_init(&attr);
  if (error == 0) {
    error = ::pthread_attr_setstack(&attr, static_cast<char*>(stack) + page, kWorkerStackBytes);
    pthread_t id{};
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++live_;
    }
    if (error == 0) error = ::pthread_create(&id, &attr, &WorkerEntry, this);
    ::pthread_attr_destroy(&attr);
    if (error == 0) {
      threads_.push_back({id, stack, bytes});
      return 0;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    --live_;
  }
  ::munmap(stack, bytes);
  return error;
}

void ParallelVerdicts::Shutdown() noexcept {
  abandon_.store(true, std::memory_order_relaxed);
  if (options_.watch != nullptr) options_.watch->Stopping();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  workAvailable_.notify_all();
  if (shared_) shared_->Stop();  // wakes a worker waiting for its turn
  for (Thread& t : threads_) {
    ::pthread_join(t.id, nullptr);
    ::munmap(t.stack, t.stackBytes);
  }
  threads_.clear();
  shared_.reset();
}

bool ParallelVerdicts::Claim(std::unique_lock<std::mutex>& lock, std::uint64_t* seq,
                             std::uint64_t* lo, std::uint64_t* hi, bool* fill) {
  workAvailable_.wait(lock, [this] {
    return stopping_ || !returned_.empty() || nextLow_ > last_ ||
           nextSeq_ < freedSeq_ + slots_.size();
  });
  if (stopping_) return false;
  if (!returned_.empty()) {
    // The earliest block handed back first: the driver waits for it.
    const auto earliest =
        std::min_element(returned_.begin(), returned_.end(),
                         [](const Returned& a, const Returned& b) { return a.seq < b.seq; });
    *seq = earliest->seq;
    *lo = earliest->lo;
    *hi = earliest->hi;
    *fill = earliest->fill;
    returned_.erase(earliest);
    return true;
  }
  if (nextLow_ > last_) return false;
  *seq = nextSeq_++;
  *lo = nextLow_;
  const bool probable = *lo >= kProbableStart;
  // The first blocks are small, so that the first lines come at once; they
  // double up to the full size.
  const std::uint64_t full = !probable ? options_.exactBlock
                             : shared_ ? options_.probableBlock
                                       : kOwnSieveBlocks * options_.probableBlock;
  std::uint64_t size = std::max<std::uint64_t>(1, full >> (kRamp - std::min(*seq, kRamp)));
  // Near the end they halve again, so that the workers run out of blocks
  // together: with full blocks up to the end, the last round kept a few
  // workers busy for up to a block's time while the others had nothing
  // left. Below 10^12 not under one segment, as a block sieves every
  // segment it touches in full; where the workers' own sieves decide from
  // 10^12 not under probableBlock, as each block positions every base
  // prime anew (at a 512th of the full size, the hundred blocks of the end
  // took a sixth of the pass at 10^12).
  const std::uint64_t smallest =
      !probable ? std::min<std::uint64_t>(full, std::uint64_t{30} * PrimeSieve::kSegmentBytes)
      : shared_ ? std::max<std::uint64_t>(1, full >> kRamp)
                : options_.probableBlock;
  const std::uint64_t left = last_ - *lo + 1;
  while (size > smallest && size % 2 == 0 && left / kTailShares < size) size /= 2;
  // Blocks end on multiples of their size, so that full blocks meet the
  // sieve's segments whole (the default sizes are two segments).
  std::uint64_t end = last_;
  if (last_ / size > *lo / size) end = (*lo / size + 1) * size - 1;
  if (!probable) end = std::min(end, kProbableStart - 1);  // one zone per block
  *hi = end;
  *fill = probable && shared_.has_value();
  nextLow_ = end + 1;
  Slot& slot = slots_[*seq % slots_.size()];
  slot.seq = *seq;
  slot.ready = false;
  slot.error = nullptr;
  return true;
}

void ParallelVerdicts::WorkerLoop() {
  WorkerDecides();
  if (options_.watch != nullptr) options_.watch->WorkerEnded();
}

void ParallelVerdicts::WorkerDecides() {
  // The sieves live as long as the thread; their memory is freed with it.
  std::unique_ptr<BlockDecider> decider;
  std::vector<VerdictSegment> segments;
  std::string text;
  std::unique_lock<std::mutex> lock(mutex_);
  std::uint64_t seq = 0;
  std::uint64_t lo = 0;
  std::uint64_t hi = 0;
  bool fill = false;
  bool prepared = false;
  while (Claim(lock, &seq, &lo, &hi, &fill)) {
    if (options_.watch != nullptr && options_.watch->HoldsBlock()) {
      workAvailable_.wait(lock, [this] { return stopping_; });
      break;
    }
    Slot& slot = slots_[seq % slots_.size()];
    // The slot's vector is swapped out so that the work is done unlocked.
    segments.swap(slot.segments);
    text.swap(slot.text);
    lock.unlock();
    std::exception_ptr error;
    bool outOfMemory = false;
    try {
      if (!decider) {
        decider =
            std::make_unique<BlockDecider>(first_, last_, options_, abandon_, !shared_.has_value());
      }
      if (fill) {
        // The first workers position the lanes side by side, each taking
        // the next lane nobody has taken until none is left.
        if (!prepared) {
          prepared = true;
          while (shared_->PrepareNextLane()) {
          }
        }
        SharedPrimeSieve::Block* primes = decider->Begin(lo, hi, true);
        assert(primes != nullptr);
        // False: the pool stops; nobody waits for this block any more.
        if (!shared_->Fill(lo, hi, primes)) {
          lock.lock();
          break;
        }
        fill = false;
      } else {
        decider->Begin(lo, hi, false);
      }
      if (options_.watch != nullptr && options_.watch->RunsOutOfMemory(lo, hi)) {
        throw std::bad_alloc();
      }
      decider->Decide(lo, hi, segments);
      text.clear();
      if (notes_ != nullptr) notes_->Annotate(segments, text);
    } catch (const std::bad_alloc&) {
      outOfMemory = true;
    } catch (...) {
      error = std::current_exception();
    }
    if (outOfMemory) {
      // Too little memory for this many workers: this one gives its sieves
      // back and ends, and its block goes to the others (or, when none is
      // left, to the driver), as if its thread had never started. The
      // shared sieve's turn passes on; whoever takes the block decides it
      // without the sieve's primes.
      if (fill) {
        try {
          shared_->Skip(lo, hi);
        } catch (...) {
          // The shared sieve itself ran out of memory: it is spent.
        }
      }
      decider.reset();
      std::vector<VerdictSegment>().swap(segments);
      std::string().swap(text);
      lock.lock();
      returned_.push_back({seq, lo, hi, false});
      --live_;
      workAvailable_.notify_one();
      blockReady_.notify_all();
      return;
    }
    lock.lock();
    segments.swap(slot.segments);
    text.swap(slot.text);
    slot.error = error;
    slot.ready = true;
    // Only the block the driver reads next can end its wait.
    if (seq == freedSeq_) blockReady_.notify_one();
  }
  // Nothing left to claim (or the pool stops): a block that a worker still
  // at work hands back later is the others' to take, and when none is left
  // to take it, the driver's, which would wait for it for ever otherwise.
  --live_;
  blockReady_.notify_all();
}

bool ParallelVerdicts::Next(VerdictSegment* segment, const std::function<bool()>& keepWaiting) {
  if (usedUp_) {
    // The block handed out last is used up: its slot may take the block one
    // ring ahead.
    usedUp_ = false;
    held_ = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      freedSeq_ = ++readSeq_;
    }
    workAvailable_.notify_one();  // one slot, one claim
  }
  if (position_ > last_) return false;
  if (reading_ == nullptr) {
    const Slot& slot = slots_[readSeq_ % slots_.size()];
    std::unique_lock<std::mutex> lock(mutex_);
    // keepWaiting runs by the clock, however often other blocks get ready.
    auto due = std::chrono::steady_clock::now() + kFirstWait;
    while (!(slot.seq == readSeq_ && slot.ready)) {
      if (live_ == 0) {
        alone_ = true;
        return false;
      }
      blockReady_.wait_until(lock, due);
      if (slot.seq == readSeq_ && slot.ready) break;
      if (std::chrono::steady_clock::now() < due) continue;
      lock.unlock();
      const bool wait = keepWaiting();
      lock.lock();
      if (!wait) return false;
      due = std::chrono::steady_clock::now() + kWaitSlice;
    }
    if (slot.error) std::rethrow_exception(slot.error);
    reading_ = &slot;
    readPos_ = 0;
  }
  *segment = reading_->segments[readPos_++];
  position_ = segment->last + 1;
  held_ = reading_;
  if (readPos_ == reading_->segments.size()) {
    reading_ = nullptr;
    usedUp_ = true;
  }
  return true;
}

}  // namespace velk
