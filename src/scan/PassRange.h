// PassRange: the range of one pass as the driver reads it from the two
// range texts, for every reader that must agree with it: PD itself, the
// window's checks before a start, velk-scan's warnings, its pieces and its
// resume. Here alone: the counter's limit, the rule that raises an even
// start, the refusals of a range the counter cannot step, and the name of
// the results file.
#pragma once

#include <optional>
#include <string>

#include "scan/Result.h"

namespace velk {

// Where the double counter steps a range by 1: strictly between -2^53 and
// 2^53. The one rule of the pass, its pieces and its resume, for the range
// whose first stepped number is `start` and last number `end`: the end
// below 2^53, and the start above -2^53 unless the range is empty (an
// empty range steps nothing).
enum class CounterReach { kSteps, kLastTooHigh, kFirstTooLow };
CounterReach CounterReachFrom(double start, double end);

// Whether a fresh pass from `from` to `to` lies where the counter steps by
// 1: CounterReachFrom(FreshStart(from), to).
bool CounterSteps(double from, double to);

// The two texts' numbers as LeadingNumber reads them.
struct RangeNumbers {
  double from = 0;
  double to = 0;
};

// nullopt when either text's number lies beyond the double range (the pass
// refuses it then with its own message).
std::optional<RangeNumbers> ReadRangeNumbers(const std::string& fromText,
                                             const std::string& toText);

// The first number a fresh pass from `from` steps: `from`, raised by one
// when it is even. An integral start is decided exactly; any other by
// FracPart's quotient, as the literal scan decides it (which, with its
// 15-digit rounding, takes some fractional starts near 10^14 for even).
double FreshStart(double from);

struct PassRange {
  double start = 0;  // the first counter stepped
  double end = 0;    // the last: the pass steps while the counter is not above it

  bool IsEmpty() const { return start > end; }
};

// The range of a pass: a fresh one from FreshStart, or a resume from the
// number after `resumeAt`. A Failure when a text's number is beyond the
// double range or where the counter cannot step by 1.
Result<PassRange> ReadPassRange(const std::string& fromText, const std::string& toText,
                                std::optional<double> resumeAt);

// "PSQP-<first number as typed>.txt", or a Failure when the text would put
// the file anywhere but in the results folder ("/", NUL, a name longer than
// NAME_MAX). "." and ".." make ordinary names (PSQP-..txt, PSQP-...txt).
Result<std::string> ResultsFileName(const std::string& fromText);

// The results file of a pass from fromText in folder: folder + "/" +
// ResultsFileName(fromText), or its Failure. What the pass creates and what
// the window says it will create, from the one rule.
Result<std::string> ResultsFilePath(const std::string& folder, const std::string& fromText);

// The text quoted in a message: in double quotes, control characters escaped.
std::string QuotedText(const std::string& text);

}  // namespace velk
