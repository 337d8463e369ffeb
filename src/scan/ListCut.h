// The list cut: keeps List1 within its 16-bit entry count.
#pragma once

#include "scan/ScanWindow.h"

namespace velk {

inline constexpr int kListLimit = 32000;
inline constexpr int kListCut = 1000;

// When the list holds more than kListLimit entries, removes the kListCut
// newest ones.
void ApplyListCut(ScanWindow& window);

}  // namespace velk
