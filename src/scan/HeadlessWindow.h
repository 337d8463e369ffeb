// HeadlessWindow: a ScanWindow without a screen, for the tests and the batch
// command. Holds settable box texts, tick and folder; records the list: its
// selection (and its texts, unless told not to keep them), the tooltip and
// whether the range boxes are enabled.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "scan/ScanWindow.h"

namespace velk {

class HeadlessWindow : public ScanWindow {
 public:
  HeadlessWindow() = default;

  void SetFromText(std::string text) { from_ = std::move(text); }
  void SetToText(std::string text) { to_ = std::move(text); }
  void SetResultsFolder(std::string folder) { folder_ = std::move(folder); }
  void SetSaveToFileTicked(bool ticked) { ticked_ = ticked; }
  // ProcessEvents runs every `calls` yields (1: after every number).
  void SetYieldEvery(int calls) { SetYieldInterval(calls); }
  // Called with each appended line (the batch command prints it).
  void SetLineCallback(std::function<void(const std::string&)> fn) { onLine_ = std::move(fn); }
  // False: the list keeps its count and selection but not the texts (the
  // batch command never reads them back, and a copy per line is a heap
  // block per line); Lines() then stays empty.
  void SetKeepLineTexts(bool keep) { keepTexts_ = keep; }
  // Called from ProcessEvents: stands in for the user's clicks and keys.
  void SetEventsCallback(std::function<void()> fn) { onEvents_ = std::move(fn); }

  // Recorded window state.
  const std::vector<std::string>& Lines() const { return lines_; }
  std::vector<int> SelectedPositions() const;
  const std::string& SaveToFileTooltip() const { return tooltip_; }
  bool RangeEnabled() const { return rangeEnabled_; }
  long ProcessEventsCount() const { return processEventsCount_; }
  long RepaintCount() const { return repaintCount_; }
  // Whether a repaint was asked for since the last call (or ProcessEvents).
  bool TakeRepaint() { return TakeRepaintPending(); }
  // What txCurrent would show now.
  std::string CurrentText() const;

  // ScanWindow
  std::string FromText() const override { return from_; }
  std::string ToText() const override { return to_; }
  void SetRangeEnabled(bool enabled) override { rangeEnabled_ = enabled; }
  std::string ResultsFolder() const override { return folder_; }
  bool SaveToFileTicked() const override { return ticked_; }
  void SetSaveToFileTooltip(const std::string& text) override { tooltip_ = text; }
  void AppendLine(const std::string& line) override;
  int ListCount() const override { return static_cast<int>(selected_.size()); }
  void RemoveLine(int position) override;
  void SetLineSelected(int position, bool selected) override;

 protected:
  void ProcessEvents() override;

 private:
  std::string from_ = "1";
  std::string to_ = "100000000";
  std::string folder_ = ".";
  bool ticked_ = true;
  std::function<void(const std::string&)> onLine_;
  std::function<void()> onEvents_;

  bool keepTexts_ = true;
  std::vector<std::string> lines_;
  std::vector<char> selected_;
  std::string tooltip_;
  bool rangeEnabled_ = true;
  long processEventsCount_ = 0;
  long repaintCount_ = 0;
};

}  // namespace velk
