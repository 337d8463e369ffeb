// PassGate: holds a window's pass on its own thread at the first report at
// or past a number, until the test lets it go or asks it to stop (Pause,
// Esc, the close), so that what a test does "during a pass" meets a pass
// that is still running, however fast the machine. Set into
// Form1::Seams::passReport (Hook).
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>

#include "scan/PassControl.h"

namespace velk::testing {

class PassGate {
 public:
  // The first report at or past `number` holds the pass (none by default).
  void HoldAt(double number) {
    std::lock_guard<std::mutex> lock(mutex_);
    holdAt_ = number;
  }
  // Whether the pass is held now.
  bool Held() {
    std::lock_guard<std::mutex> lock(mutex_);
    return held_;
  }
  // Lets the pass go on, and no later report holds it.
  void Release() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      released_ = true;
    }
    changed_.notify_all();
  }

  std::function<void(double, const PassControl&, const std::function<void()>&)> Hook() {
    return [this](double counter, const PassControl& control,
                  const std::function<void()>& handOver) { AtReport(counter, control, handOver); };
  }

 private:
  void AtReport(double counter, const PassControl& control, const std::function<void()>& handOver) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (released_ || counter < holdAt_) return;
    // Held, the window has every line the pass made so far.
    handOver();
    held_ = true;
    // The stop comes from the window's thread through the control, which
    // has no way to wake this wait: it is looked at once a millisecond.
    while (!released_ && !control.StopRequested()) {
      changed_.wait_for(lock, std::chrono::milliseconds(1));
    }
    held_ = false;
    released_ = true;  // held once: the pass it lets go runs freely
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  double holdAt_ = std::numeric_limits<double>::infinity();
  bool held_ = false;
  bool released_ = false;
};

}  // namespace velk::testing
