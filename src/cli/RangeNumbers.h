// RangeNumbers: the two range texts read as a pass reads them, for the
// batch command's checks that come before a pass (warnings, pieces,
// resume). The pass itself reads them in PD, where each failure has its
// own message.
#pragma once

#include <optional>
#include <string>

namespace velk {

struct RangeNumbers {
  double from = 0;  // LeadingNumber of the first text
  double to = 0;    // LeadingNumber of the last text
};

// nullopt when either text's number lies beyond the double range.
std::optional<RangeNumbers> ReadRangeNumbers(const std::string& fromText,
                                             const std::string& toText);

}  // namespace velk
