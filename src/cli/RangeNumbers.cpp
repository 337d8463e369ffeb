#include "cli/RangeNumbers.h"

#include "number/NumberText.h"
#include "number/NumericError.h"

namespace velk {

std::optional<RangeNumbers> ReadRangeNumbers(const std::string& fromText,
                                             const std::string& toText) {
  try {
    return RangeNumbers{LeadingNumber(fromText), LeadingNumber(toText)};
  } catch (const NumericError&) {
    return std::nullopt;
  }
}

}  // namespace velk
