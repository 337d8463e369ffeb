#include "primality/SharedPrimeSieve.h"

namespace velk {

SharedPrimeSieve::SharedPrimeSieve(std::uint64_t first, std::uint64_t last,
                                   std::uint64_t survivorLimit)
    : sieve_(PrimeSieve::Beyond(first, last, survivorLimit)), next_(first) {}

bool SharedPrimeSieve::AwaitTurn(std::unique_lock<std::mutex>& lock, std::uint64_t lo) {
  // A spent sieve fails every later call at once: the block whose turn
  // comes next may belong to a worker that gave up on it.
  turn_.wait(lock, [&] { return stopped_ || failure_ || next_ >= lo; });
  if (failure_) std::rethrow_exception(failure_);
  return !stopped_;
}

void SharedPrimeSieve::Pass(std::uint64_t hi) {
  next_ = hi + 1;
  turn_.notify_all();  // the next block's worker is among the waiting ones
}

bool SharedPrimeSieve::Fill(std::uint64_t lo, std::uint64_t hi, Block* block) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!AwaitTurn(lock, lo)) return false;
  try {
    block->firstByte_ = lo / 30;
    block->bytes_.resize(hi / 30 - lo / 30 + 1);
    sieve_.CopyBytes(lo / 30, hi / 30, block->bytes_.data());
  } catch (...) {
    failure_ = std::current_exception();
    Pass(hi);
    throw;
  }
  Pass(hi);
  return true;
}

void SharedPrimeSieve::Skip(std::uint64_t lo, std::uint64_t hi) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (AwaitTurn(lock, lo)) Pass(hi);
}

void SharedPrimeSieve::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
  }
  turn_.notify_all();
}

}  // namespace velk
