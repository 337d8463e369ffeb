#include "primality/SharedPrimeSieve.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace velk {

SharedPrimeSieve::SharedPrimeSieve(std::uint64_t first, std::uint64_t last,
                                   std::uint64_t survivorLimit, unsigned lanes)
    : first_(first) {
  unsigned count = 1;
  while (count * 2 <= lanes && count < kMostLanes) count *= 2;
  // Lane k takes the residue classes (the bits of a sieve byte) c with
  // c mod count == k: the primes of each class are about as many, and as
  // large, as those of any other, so the lanes' work is about equal. With
  // 16 lanes each class is split once more, by the parity of p / 30, which
  // halves it as evenly.
  for (unsigned k = 0; k < count; ++k) {
    std::uint8_t classes = 0;
    for (unsigned c = k % 8; c < 8; c += std::min(count, 8u)) {
      classes = static_cast<std::uint8_t>(classes | 1u << c);
    }
    const std::uint8_t halves =
        count > 8 ? static_cast<std::uint8_t>(1u << (k / 8)) : PrimeSieve::kBothHalves;
    lanes_.push_back(std::make_unique<Lane>(
        PrimeSieve::Beyond(first, last, survivorLimit, classes, halves), first));
  }
}

void SharedPrimeSieve::Lane::Wake(bool all) {
  for (Waiter* w = waiting; w != nullptr; w = w->next) {
    if (all || w->lo <= next) w->turn.notify_one();
  }
}

bool SharedPrimeSieve::AwaitTurn(Lane& lane, std::unique_lock<std::mutex>& lock, std::uint64_t lo) {
  // A spent lane fails every later call at once: the block whose turn
  // comes next may belong to a worker that gave up on it.
  const auto ready = [&] { return lane.stopped || lane.failure || lane.next >= lo; };
  if (!ready()) {
    Waiter me{lo, {}, lane.waiting};
    lane.waiting = &me;
    me.turn.wait(lock, ready);
    Waiter** link = &lane.waiting;
    while (*link != &me) link = &(*link)->next;
    *link = me.next;
  }
  if (lane.failure) std::rethrow_exception(lane.failure);
  return !lane.stopped && lane.next == lo;
}

void SharedPrimeSieve::Pass(Lane& lane, std::uint64_t hi) {
  lane.next = hi + 1;
  lane.Wake(false);  // the next block's worker, if it waits already
}

bool SharedPrimeSieve::Fill(std::uint64_t lo, std::uint64_t hi, Block* block) {
  assert(block->firstByte_ == lo / 30 && block->bytes_.size() == hi / 30 - lo / 30 + 1);
  for (const auto& each : lanes_) {
    Lane& lane = *each;
    std::unique_lock<std::mutex> lock(lane.mutex);
    if (!AwaitTurn(lane, lock, lo)) return false;
    try {
      lane.sieve.StrikeBytes(lo / 30, hi / 30, block->bytes_.data());
    } catch (...) {
      lane.failure = std::current_exception();
      lane.next = hi + 1;
      lane.Wake(true);  // every later call fails at once
      throw;
    }
    Pass(lane, hi);
  }
  return true;
}

void SharedPrimeSieve::Skip(std::uint64_t lo, std::uint64_t hi) {
  for (const auto& lane : lanes_) {
    std::unique_lock<std::mutex> lock(lane->mutex);
    if (lane->stopped) return;
    if (AwaitTurn(*lane, lock, lo)) Pass(*lane, hi);
  }
}

bool SharedPrimeSieve::PrepareNextLane() {
  const unsigned k = prepared_.fetch_add(1, std::memory_order_relaxed);
  if (k >= lanes_.size()) return false;
  Lane& lane = *lanes_[k];
  std::lock_guard<std::mutex> lock(lane.mutex);
  // Only before the lane's first block: reading its first byte positions
  // the base primes and sieves the first segment, which that block's
  // bytes then come from.
  if (lane.stopped || lane.failure || lane.next != first_) return true;
  try {
    std::uint8_t byte = 0;
    lane.sieve.CopyBytes(first_ / 30, first_ / 30, &byte);
  } catch (...) {
    lane.failure = std::current_exception();
    lane.Wake(true);
    throw;
  }
  return true;
}

void SharedPrimeSieve::Stop() {
  for (const auto& lane : lanes_) {
    std::lock_guard<std::mutex> lock(lane->mutex);
    lane->stopped = true;
    lane->Wake(true);
  }
}

}  // namespace velk
