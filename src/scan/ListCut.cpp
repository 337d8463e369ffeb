#include "scan/ListCut.h"

namespace velk {

void ApplyListCut(ScanWindow& window) {
  const int count = window.ListCount();
  if (count <= kListLimit) return;
  // Newest first, so that no entry moves while the others are removed.
  for (int position = count - 1; position >= count - kListCut; --position) {
    window.RemoveLine(position);
  }
}

}  // namespace velk
