#include "scan/PassOutput.h"

#include <cassert>

namespace velk {

void PassOutput::HandOver() {
  if (ends_.empty()) return;
  // Lines reach the sink only from the results file's disk: a failed write
  // takes back no line a sink has seen.
  assert(file_.PendingBytes() == 0);
  batch_.clear();
  std::size_t begin = 0;
  for (std::size_t i = 0; i < ends_.size(); ++i) {
    batch_.push_back(
        PassLine{std::string_view(texts_).substr(begin, ends_[i] - begin), figures_[i]});
    begin = ends_[i];
  }
  sink_.Lines(batch_);
  texts_.clear();
  ends_.clear();
  figures_.clear();
}

void PassOutput::Report() {
  countdown_ = interval_;
  HandOver();
  const PassProgress progress = Now();
  stepped_ = false;
  const int next = sink_.Progress(progress);
  interval_ = next < 1 ? 1 : next;
  if (countdown_ > interval_) countdown_ = interval_;
}

void PassOutput::End(const PassResult& result) {
  HandOver();
  const PassProgress last = Now();
  sink_.Ended(result, hasCurrent_ ? &last : nullptr);
}

}  // namespace velk
