// RedrawPacing: when the chart may redraw while a scan pass runs, so that its
// drawing takes only a small share of the pass's time. It learns what a drawn
// point costs from the redraws and paints it is told about. Knows no Qt.
#pragma once

#include <chrono>
#include <cstddef>

namespace velk {

class RedrawPacing {
 public:
  using Clock = std::chrono::steady_clock;

  // While a pass runs, the chart's drawing may take about 1/kPassShare of
  // the time: a redraw waits until this many times its cost has passed.
  static constexpr int kPassShare = 25;
  // The cost of a point is learnt from redraws of at least this many points
  // (smaller ones are dominated by fixed costs); kFirstGuess until then.
  static constexpr std::size_t kLearnFrom = 500;
  static constexpr double kFirstGuessNanos = 6000.0;

  // The rule itself: idle, at once; during a pass once kPassShare times the
  // last cost has passed since the last redraw.
  static bool RefreshDue(bool passRunning, Clock::duration sinceLast, Clock::duration lastCost);

  // Whether a redraw of drawnPoints is due now. The share counts from the
  // start of the pass too, so that a short pass is not slowed by a redraw
  // at all; the cost is the last redraw's or what drawnPoints are expected
  // to cost, whichever is more.
  bool Due(Clock::time_point now, bool passRunning, std::size_t drawnPoints);

  // A redraw that started at start, cost cost and drew drawnPoints.
  void Redrawn(Clock::time_point start, Clock::duration cost, std::size_t drawnPoints);
  // A paint after the last redraw: its cost counts to that redraw's.
  void Painted(Clock::duration cost, std::size_t drawnPoints);

  Clock::duration LastCost() const noexcept { return lastCost_; }
  double NanosPerPoint() const noexcept { return nanosPerPoint_; }

 private:
  void Learn(std::size_t drawnPoints);

  Clock::time_point lastRedraw_{};
  Clock::duration lastCost_{};
  double nanosPerPoint_ = kFirstGuessNanos;
  Clock::time_point passSeen_{};  // when Due first saw the current pass
};

}  // namespace velk
