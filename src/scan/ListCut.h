// ListCut: the window's rules for List1, kept free of the toolkit so that
// the tests' model of the list (testing/ListSink.h) follows them too: the
// cut that keeps it within its 16-bit entry count, and the selection of the
// newest line. The pass applies neither (velk-scan keeps no list); a sink
// with a list applies both to each line as it arrives.
#pragma once

namespace velk {

inline constexpr int kListLimit = 32000;
inline constexpr int kListCut = 1000;

// When the list holds more than kListLimit entries, removes the kListCut
// newest ones; true when it did. List: Count() and Remove(position).
template <typename List>
bool ApplyListCut(List& list) {
  const int count = list.Count();
  if (count <= kListLimit) return false;
  // Newest first, so that no entry moves while the others are removed.
  for (int position = count - 1; position >= count - kListCut; --position) {
    list.Remove(position);
  }
  return true;
}

// Selects the newest line and deselects the one before it. List: Count()
// and Select(position, selected).
template <typename List>
void SelectNewest(List& list) {
  const int count = list.Count();
  if (count > 1) {
    list.Select(count - 2, false);
    list.Select(count - 1, true);
  }
}

// One report line arrives: appended and selected as the newest, then the
// list cut. True when the cut removed lines: the list selects its newest
// again at the next progress report (SelectNewest), as the step after the
// cut did, but not at the end of the pass. List: Count(), Append(line),
// Remove(position), Select(position, selected).
template <typename List, typename Line>
bool AppendReportLine(List& list, const Line& line) {
  list.Append(line);
  SelectNewest(list);
  return ApplyListCut(list);
}

}  // namespace velk
