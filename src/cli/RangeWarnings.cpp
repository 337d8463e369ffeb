/*
 * Reads the two range texts as numbers, raises the start as a pass does, and returns a sentence
 * for the user when no number is left between them.
 */
#include "cli/RangeWarnings.h"

#include "number/Number.h"
#include "number/NumberText.h"
#include "scan/PassRange.h"

namespace velk {
namespace {

std::string Shown(double value) {
  return NumberText(Number::Double(value));
}

}  // namespace

std::vector<std::string> RangeWarnings(const std::string& from, const std::string& to) {
  std::vector<std::string> warnings;
  const auto range = ReadRangeNumbers(from, to);
  if (!range) return warnings;
  const double first = range->from;
  const double last = range->to;
  // The start as the pass raises an even one.
  const double start = FreshStart(first);
  // Strictly beyond: ends that are equal after the raise still hold one number.
  if (start > last) {
    warnings.push_back("the range is empty: the first number, " + Shown(start) +
                       ", lies beyond the last, " + Shown(last) + "; nothing is scanned");
  }
  return warnings;
}

}  // namespace velk
