// PassControl: the live controls of a running pass, which whoever runs it
// changes while it runs (the window's Pause, Esc and close, velk-scan's stop
// signals and a failed write of its output) and the pass reads between two
// numbers. Atomic, so that the pass may run on a thread of its own; the one
// who starts a pass clears it first.
#pragma once

#include <atomic>

namespace velk {

class PassControl {
 public:
  // The pass stops after the number it is stepping: it ends kStopped with
  // ResumeAt that number and the state marked for a resume. From any thread.
  void RequestStop() noexcept { stop_.store(true, std::memory_order_relaxed); }
  bool StopRequested() const noexcept { return stop_.load(std::memory_order_relaxed); }
  // Before a pass starts: no stop is pending.
  void Clear() noexcept { stop_.store(false, std::memory_order_relaxed); }

 private:
  std::atomic<bool> stop_{false};
};

}  // namespace velk
