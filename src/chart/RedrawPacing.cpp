#include "chart/RedrawPacing.h"

#include <algorithm>

namespace velk {

bool RedrawPacing::RefreshDue(bool passRunning, Clock::duration sinceLast,
                              Clock::duration lastCost) {
  return !passRunning || sinceLast >= lastCost * kPassShare;
}

bool RedrawPacing::Due(Clock::time_point now, bool passRunning, std::size_t drawnPoints) {
  if (!passRunning) {
    passSeen_ = {};
    return true;
  }
  if (passSeen_ == Clock::time_point{}) passSeen_ = now;
  const Clock::duration since = std::min(now - lastRedraw_, now - passSeen_);
  const auto expected = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double, std::nano>(nanosPerPoint_ * static_cast<double>(drawnPoints)));
  return RefreshDue(true, since, std::max(lastCost_, expected));
}

void RedrawPacing::Redrawn(Clock::time_point start, Clock::duration cost, std::size_t drawnPoints) {
  lastRedraw_ = start;
  lastCost_ = cost;
  Learn(drawnPoints);
}

void RedrawPacing::Painted(Clock::duration cost, std::size_t drawnPoints) {
  lastCost_ += cost;
  Learn(drawnPoints);
}

void RedrawPacing::Learn(std::size_t drawnPoints) {
  if (drawnPoints < kLearnFrom) return;
  nanosPerPoint_ = std::chrono::duration<double, std::nano>(lastCost_).count() /
                   static_cast<double>(drawnPoints);
}

}  // namespace velk
