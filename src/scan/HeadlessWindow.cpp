#include "scan/HeadlessWindow.h"

#include "number/NumberText.h"

namespace velk {

std::vector<int> HeadlessWindow::SelectedPositions() const {
  std::vector<int> positions;
  for (std::size_t i = 0; i < selected_.size(); ++i) {
    if (selected_[i] != 0) positions.push_back(static_cast<int>(i));
  }
  return positions;
}

std::string HeadlessWindow::CurrentText() const {
  return SignedNumberText(Number::Double(CurrentCounter())) + "   " + CurrentTail();
}

void HeadlessWindow::AppendLine(const std::string& line) {
  if (keepTexts_) lines_.push_back(line);
  selected_.push_back(0);
  if (onLine_) onLine_(line);
}

void HeadlessWindow::RemoveLine(int position) {
  if (position < 0 || position >= ListCount()) return;
  if (keepTexts_) lines_.erase(lines_.begin() + position);
  selected_.erase(selected_.begin() + position);
}

void HeadlessWindow::SetLineSelected(int position, bool selected) {
  if (position < 0 || position >= ListCount()) return;
  selected_[static_cast<std::size_t>(position)] = selected ? 1 : 0;
}

void HeadlessWindow::ProcessEvents() {
  ++processEventsCount_;
  if (TakeRepaintPending()) ++repaintCount_;
  if (onEvents_) onEvents_();
}

}  // namespace velk
