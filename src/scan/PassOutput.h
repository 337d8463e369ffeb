// PassOutput: the pass's side of its sink, one per PD call. The loops and
// the step record here what the sink should learn (the counter and status
// text of the number stepped, whether a step ran to its end, the lines
// made) and yield to it; only every so many yields it reaches the sink, so
// the per-number calls are inline and cheap. It also holds the lines made
// since the last report until they are in the results file, and the
// PassControl the loops read between two numbers.
#pragma once

#include <cassert>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scan/PassControl.h"
#include "scan/PassSink.h"
#include "scan/ResultsFile.h"

namespace velk {

class PassOutput {
 public:
  // file: the run's results file, which has no line pending whenever the
  // lines are handed to the sink (asserted).
  PassOutput(PassSink& sink, PassControl& control, const ResultsFile& file, int reportEvery)
      : sink_(sink), control_(control), file_(file), interval_(reportEvery < 1 ? 1 : reportEvery) {}
  PassOutput(const PassOutput&) = delete;
  PassOutput& operator=(const PassOutput&) = delete;

  PassSink& Sink() noexcept { return sink_; }

  // --- Per number ---------------------------------------------------------
  // The number being stepped and the status text then; statusVersion
  // changes whenever the text does, so it is copied only then.
  void SetCurrent(double counter, const std::string& statusTail, std::uint64_t statusVersion) {
    counter_ = counter;
    hasCurrent_ = true;
    if (statusVersion != tailVersion_ || !hasTail_) {
      tail_ = statusTail;
      tailVersion_ = statusVersion;
      hasTail_ = true;
    }
  }
  // A step ran to its end (the window repaints at the next report).
  void Repaint() noexcept { stepped_ = true; }
  // One step's yield; every interval-th reaches the sink (Report).
  void Yield() {
    if (--countdown_ <= 0) Report();
  }
  // For a loop that steps a run of numbers at once: the yields left until
  // the next report (at least 1; the last of them reaches it), and skipping
  // fewer yields than that without reaching it.
  int YieldsLeft() const noexcept { return countdown_; }
  void SkipYields(int calls) noexcept {
    if (calls > 0 && calls < countdown_) countdown_ -= calls;
  }
  // Whoever runs the pass asked it to stop after the current number.
  bool StopRequested() const noexcept { return control_.StopRequested(); }

  double CurrentCounter() const noexcept { return counter_; }
  bool HasCurrent() const noexcept { return hasCurrent_; }

  // --- Lines --------------------------------------------------------------
  // A report line made (and, with saving, added to the results file's
  // batch); it reaches the sink with the next report.
  void AddLine(std::string_view text, const ReportDoubles& figures) {
    texts_.append(text);
    ends_.push_back(texts_.size());
    figures_.push_back(figures);
    ++made_;
  }
  // Lines made in this pass so far.
  std::uint64_t LinesMade() const noexcept { return made_; }
  // Drops the lines made after the first `made` of the pass, which a failed
  // write leaves off the results file; none of them has reached the sink.
  void DropLinesAfter(std::uint64_t made) {
    assert(made <= made_ && made_ - made <= ends_.size());
    const std::size_t keep = ends_.size() - static_cast<std::size_t>(made_ - made);
    ends_.resize(keep);
    figures_.resize(keep);
    texts_.resize(keep == 0 ? 0 : ends_.back());
    made_ = made;
  }
  // The lines made since the last hand-over go to the sink.
  void HandOver();

  // The sink's last report of the pass and its end.
  void End(const PassResult& result);

 private:
  void Report();
  PassProgress Now() const { return PassProgress{counter_, tail_, tailVersion_, stepped_}; }

  PassSink& sink_;
  PassControl& control_;
  // Read only by HandOver's assert: unused where asserts compile away.
  [[maybe_unused]] const ResultsFile& file_;

  double counter_ = 0;
  bool hasCurrent_ = false;
  std::string tail_;
  std::uint64_t tailVersion_ = 0;
  bool hasTail_ = false;
  bool stepped_ = false;
  int interval_ = 1;
  int countdown_ = 1;

  // The lines not handed over yet: their texts back to back, where each
  // ends, and their figures.
  std::string texts_;
  std::vector<std::size_t> ends_;
  std::vector<ReportDoubles> figures_;
  std::vector<PassLine> batch_;
  std::uint64_t made_ = 0;
};

}  // namespace velk
