// ScanWindow: everything the scan reads from and writes to the window.
//
// The window (Qt) implements it; HeadlessWindow backs the tests and the
// batch command. The scan never sees a toolkit type.
//
// The per-number calls (SetCurrent, Repaint, Yield) are inline and cheap:
// they record what the window should show and only every so often call the
// virtual ProcessEvents, where the implementation decides (by the clock)
// whether to let its event loop run. An implementation paints txCurrent
// from CurrentCounter() and CurrentTail(), so the text always belongs to
// the counter it shows, but is only formatted when it is painted.
#pragma once

#include <cstdint>
#include <string>

namespace velk {

class ScanWindow {
 public:
  virtual ~ScanWindow() = default;

  // --- Range boxes -------------------------------------------------------
  virtual std::string FromText() const = 0;  // txFrom, as typed
  virtual std::string ToText() const = 0;    // txTo, as typed
  virtual void SetRangeEnabled(bool enabled) = 0;

  // The folder that receives the results file: the program's own folder for
  // the window, the chosen folder for the batch command and the tests.
  virtual std::string ResultsFolder() const = 0;

  // --- Save to File box --------------------------------------------------
  virtual bool SaveToFileTicked() const = 0;
  virtual void SetSaveToFileTooltip(const std::string& text) = 0;

  // --- List1 (positions count from 0) --------------------------------------
  virtual void AppendLine(const std::string& line) = 0;
  virtual int ListCount() const = 0;
  virtual void RemoveLine(int position) = 0;
  virtual void SetLineSelected(int position, bool selected) = 0;
  // Takes back the newest lines, from `position` on, whose batch could not
  // be written to the results file: the pass steps their numbers again and
  // appends them anew. Unlike the list cut's RemoveLine, a window that keeps
  // its own record of the lines (the chart) drops them from it as well.
  virtual void RetractLines(int position) {
    for (int p = ListCount() - 1; p >= position; --p) RemoveLine(p);
  }

  // --- Per number ---------------------------------------------------------
  // txCurrent shows SignedNumberText(counter), untrimmed, then three blanks,
  // then statusTail. statusVersion changes whenever the tail's text does.
  void SetCurrent(double counter, const std::string& statusTail, std::uint64_t statusVersion) {
    counter_ = counter;
    hasCurrent_ = true;
    if (statusVersion != tailVersion_) {
      tail_ = statusTail;
      tailVersion_ = statusVersion;
    }
  }
  // Marks the window for painting; the paint happens in ProcessEvents.
  void Repaint() noexcept { repaintPending_ = true; }
  // Lets the window handle pending events. Cheap: only every
  // yieldInterval_-th call reaches ProcessEvents.
  void Yield() {
    if (--yieldCountdown_ <= 0) {
      yieldCountdown_ = yieldInterval_;
      ProcessEvents();
    }
  }

  // For a driver that steps a run of numbers at once: the yields left until
  // the next ProcessEvents (at least 1; the last of them reaches it), and
  // skipping fewer yields than that without reaching it.
  int YieldsLeft() const noexcept { return yieldCountdown_; }
  void SkipYields(int calls) noexcept {
    if (calls > 0 && calls < yieldCountdown_) yieldCountdown_ -= calls;
  }

  double CurrentCounter() const noexcept { return counter_; }
  // Whether any pass has stepped a number yet (txCurrent shows only
  // numbers stepped).
  bool HasCurrent() const noexcept { return hasCurrent_; }
  const std::string& CurrentTail() const noexcept { return tail_; }

 protected:
  // Called from Yield every yieldInterval_ calls. The implementation
  // processes pending events (if enough time has passed) and may adjust
  // the interval with SetYieldInterval.
  virtual void ProcessEvents() = 0;

  void SetYieldInterval(int calls) noexcept {
    yieldInterval_ = calls < 1 ? 1 : calls;
    if (yieldCountdown_ > yieldInterval_) yieldCountdown_ = yieldInterval_;
  }
  bool TakeRepaintPending() noexcept {
    bool pending = repaintPending_;
    repaintPending_ = false;
    return pending;
  }

 private:
  static constexpr std::uint64_t kNoVersion = ~std::uint64_t{0};

  double counter_ = 0;
  bool hasCurrent_ = false;
  std::string tail_;
  std::uint64_t tailVersion_ = kNoVersion;
  bool repaintPending_ = false;
  int yieldInterval_ = 1;
  int yieldCountdown_ = 1;
};

}  // namespace velk
