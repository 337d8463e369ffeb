// ListSink: a PassSink that keeps what the window would show, for the
// tests: List1 as a model (its lines, unless told not to keep them, and
// their selection, under the window's list rules of scan/ListCut.h), the
// Save-to-File tooltip, whether the range boxes are enabled, txCurrent's
// text, and how often the pass reported and repainted. An events hook
// stands in for the user's clicks and keys at every report.
// Header only: the suites that include it link velk_scan themselves.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "number/Number.h"
#include "number/NumberText.h"
#include "report/ReportLine.h"
#include "scan/ListCut.h"
#include "scan/PassSink.h"

namespace velk::testing {

class ListSink : public PassSink {
 public:
  // Steps between two reports (1: after every number).
  void SetYieldEvery(int steps) { reportEvery_ = steps; }
  int YieldEvery() const { return reportEvery_; }
  // False: the list keeps its count and selection but not the texts.
  void SetKeepLineTexts(bool keep) { keepTexts_ = keep; }
  // Called at every report, after the lines: stands in for the user.
  void SetEventsCallback(std::function<void()> fn) { onEvents_ = std::move(fn); }

  // The list, as the window's would be (positions count from 0).
  void AppendLine(const std::string& line) {
    if (keepTexts_) lines_.push_back(line);
    selected_.push_back(0);
  }
  int ListCount() const { return static_cast<int>(selected_.size()); }
  void RemoveLine(int position) {
    if (position < 0 || position >= ListCount()) return;
    if (keepTexts_) lines_.erase(lines_.begin() + position);
    selected_.erase(selected_.begin() + position);
  }
  void SetLineSelected(int position, bool selected) {
    if (position < 0 || position >= ListCount()) return;
    selected_[static_cast<std::size_t>(position)] = selected ? 1 : 0;
  }

  const std::vector<std::string>& Lines() const { return lines_; }
  std::vector<int> SelectedPositions() const {
    std::vector<int> positions;
    for (std::size_t i = 0; i < selected_.size(); ++i) {
      if (selected_[i] != 0) positions.push_back(static_cast<int>(i));
    }
    return positions;
  }
  const std::string& SaveToFileTooltip() const { return tooltip_; }
  bool RangeEnabled() const { return rangeEnabled_; }
  long ProcessEventsCount() const { return reports_; }
  long RepaintCount() const { return repaints_; }
  // Whether a step ran to its end since the last call (or report).
  bool TakeRepaint() { return std::exchange(repaintPending_, false); }
  double CurrentCounter() const { return counter_; }
  bool HasCurrent() const { return hasCurrent_; }
  // What txCurrent would show now.
  std::string CurrentText() const {
    return SignedNumberText(Number::Double(counter_)) + "   " + tail_;
  }
  // The results of every PD call that ended, in order.
  const std::vector<PassResult>& Ends() const { return ends_; }
  // The lines whose figures are not what their text reads back as.
  const std::vector<std::string>& FigureMismatches() const { return figureMismatches_; }

  // PassSink
  void Started(const PassStarted& started) override {
    rangeEnabled_ = false;
    if (!started.resultsPath.empty()) tooltip_ = started.resultsPath;
  }
  void Lines(std::span<const PassLine> lines) override {
    for (const PassLine& line : lines) {
      const std::optional<ReportDoubles> read = ParseReportLine(line.text);
      if (!read || !(*read == line.figures)) figureMismatches_.emplace_back(line.text);
      View view{*this};
      if (AppendReportLine(view, line.text)) selectPending_ = true;
    }
  }
  int Progress(const PassProgress& progress) override {
    Note(progress);
    ++reports_;
    if (std::exchange(repaintPending_, false)) ++repaints_;
    if (selectPending_) {
      View view{*this};
      SelectNewest(view);
      selectPending_ = false;
    }
    if (onEvents_) onEvents_();
    return reportEvery_;
  }
  void Ended(const PassResult& result, const PassProgress* last) override {
    if (last != nullptr) Note(*last);
    ends_.push_back(result);
  }

 private:
  // The list under the names of the list rules.
  struct View {
    ListSink& sink;
    int Count() const { return sink.ListCount(); }
    void Append(std::string_view line) { sink.AppendLine(std::string(line)); }
    void Remove(int position) { sink.RemoveLine(position); }
    void Select(int position, bool selected) { sink.SetLineSelected(position, selected); }
  };

  void Note(const PassProgress& progress) {
    counter_ = progress.counter;
    hasCurrent_ = true;
    tail_.assign(progress.statusTail);
    if (progress.stepped) repaintPending_ = true;
  }

  int reportEvery_ = 1;
  bool keepTexts_ = true;
  std::function<void()> onEvents_;
  std::vector<std::string> lines_;
  std::vector<char> selected_;
  bool selectPending_ = false;
  std::string tooltip_;
  bool rangeEnabled_ = true;
  double counter_ = 0;
  bool hasCurrent_ = false;
  std::string tail_;
  bool repaintPending_ = false;
  long reports_ = 0;
  long repaints_ = 0;
  std::vector<PassResult> ends_;
  std::vector<std::string> figureMismatches_;
};

}  // namespace velk::testing
