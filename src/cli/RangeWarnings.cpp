#include "cli/RangeWarnings.h"

#include "number/Number.h"
#include "number/NumberText.h"
#include "scan/PassRange.h"

namespace velk {
namespace {

bool IsSkipped(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::string Shown(double value) {
  return NumberText(Number::Double(value));
}

}  // namespace

bool HoldsLeadingNumber(std::string_view text) {
  // The reader skips blanks anywhere, so they are dropped first.
  std::string clean;
  for (char c : text) {
    if (!IsSkipped(c)) clean += c;
  }
  std::size_t i = 0;
  if (clean.size() >= 2 && clean[0] == '&') {
    return (clean[1] == 'h' || clean[1] == 'H') && clean.size() > 2 && IsHexDigit(clean[2]);
  }
  if (i < clean.size() && (clean[i] == '+' || clean[i] == '-')) ++i;
  if (i < clean.size() && IsDigit(clean[i])) return true;
  return i + 1 < clean.size() && clean[i] == '.' && IsDigit(clean[i + 1]);
}

std::vector<std::string> RangeWarnings(const std::string& from, const std::string& to) {
  std::vector<std::string> warnings;
  const auto range = ReadRangeNumbers(from, to);
  if (!range) return warnings;
  const double first = range->from;
  const double last = range->to;
  if (!HoldsLeadingNumber(from)) {
    warnings.push_back("--from '" + from +
                       "' holds no number; it reads as 0, so the pass starts at 1");
  }
  if (!HoldsLeadingNumber(to)) {
    warnings.push_back("--to '" + to + "' holds no number; it reads as 0");
  }
  // The start as the pass raises an even one.
  const double start = FreshStart(first);
  if (start > last) {
    warnings.push_back("the range is empty: the first number, " + Shown(start) +
                       ", lies beyond the last, " + Shown(last) + "; nothing is scanned");
  }
  return warnings;
}

}  // namespace velk
