#include "cli/RangeWarnings.h"

#include <charconv>
#include <cmath>

#include "number/Number.h"
#include "number/NumberText.h"
#include "scan/PassRange.h"

namespace velk {
namespace {

std::string Shown(double value) {
  return NumberText(Number::Double(value));
}

// Every digit of a number the pass steps, in plain digits ("100000000000001.5",
// "-3"): the window's 15 digits would show that start as 100000000000002.
std::string Exact(double value) {
  char text[400];
  const auto [end, error] =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  return error == std::errc() ? std::string(text, end) : Shown(value);
}

bool IsWhole(double value) {
  return std::floor(value) == value;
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
  if (start > last) {
    warnings.push_back("the range is empty: the first number, " + Shown(start) +
                       ", lies beyond the last, " + Shown(last) + "; nothing is scanned");
    return warnings;
  }
  // The counter goes up by 1 from the start while it is not above the last
  // number; beyond the counter's limit the pass refuses the range itself.
  if (CounterReachFrom(start, last) != CounterReach::kSteps) return warnings;
  std::string what;
  if (!IsWhole(first)) {
    what = "the first number, " + Exact(first) + ", is not whole";
  } else if (start < 1) {
    what = "the first number, " + Exact(first) + ", is below 1";
  }
  if (!IsWhole(last)) {
    what += what.empty() ? "the last number, " : " and the last, ";
    what += Exact(last) + ", is not whole";
  }
  if (what.empty()) return warnings;
  const double end = start + std::floor(last - start);
  std::string steps = what + ": the pass steps " + Exact(start) + " to " + Exact(end);
  if (!IsWhole(start)) {
    steps += ", none of them a whole number";
  } else if (start < 1) {
    steps += end < 1 ? ", none of them above 0, and reports no line"
                     : "; the numbers below 1 add no prime and no line, so the lines are those "
                       "of a pass from 1";
  }
  warnings.push_back(steps);
  return warnings;
}

}  // namespace velk
