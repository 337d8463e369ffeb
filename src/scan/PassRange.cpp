/*
 * Turns the typed first and last numbers into the range a pass steps through, and the first one's
 * text into the path of its results file. A fresh start may be moved up by one, while a resumed
 * one goes on just after the number it stopped at. The range is then checked against the limits
 * within which a double can still advance by 1. What cannot be used comes back as a Failure whose
 * message quotes the text concerned.
 */
#include "scan/PassRange.h"

#include <limits.h>

#include <cmath>

#include "number/Number.h"
#include "number/NumberLimits.h"
#include "number/NumberText.h"
#include "number/NumericError.h"
#include "number/Quotient.h"
#include "scan/ShownText.h"

namespace velk {
namespace {

Failure BeyondDoubles(const char* which, const std::string& text) {
  return Failure{std::string("The ") + which + " number " + QuotedText(text) +
                 " lies beyond the range of numbers that can be scanned."};
}

}  // namespace

std::string QuotedText(const std::string& text) {
  // Appended, not `"\"" + ... + "\""`: GCC 12 sees an overlap there (-Wrestrict).
  std::string quoted = "\"";
  quoted += ShownText(text);
  quoted += '"';
  return quoted;
}

// The negated comparison also turns away a NaN end. A start that is too low matters only when the
// range holds a number to step: with start above end the loop never runs, so such a range passes.
CounterReach CounterReachFrom(double start, double end) {
  if (!(end < kExactIntegerLimit)) return CounterReach::kLastTooHigh;
  if (start <= -static_cast<double>(kExactIntegerLimit) && start <= end) {
    return CounterReach::kFirstTooLow;
  }
  return CounterReach::kSteps;
}

// Checks the start as a fresh pass would move it, not as it was typed.
bool CounterSteps(double from, double to) {
  return CounterReachFrom(FreshStart(from), to) == CounterReach::kSteps;
}

std::optional<RangeNumbers> ReadRangeNumbers(const std::string& fromText,
                                             const std::string& toText) {
  try {
    return RangeNumbers{LeadingNumber(fromText), LeadingNumber(toText)};
  } catch (const NumericError&) {
    return std::nullopt;
  }
}

// Moves an even start to the next number: 10 becomes 11, 7 stays, and 0 becomes 1. Negative even
// numbers count too, since fmod gives -0 for them, which equals 0: -4 becomes -3.
double FreshStart(double from) {
  // FracPart's quotient goes through the 15-digit rounding, which above
  // 10^15 takes every odd integer for even and so loses the interval it
  // opens: an integral start is decided exactly.
  const bool even = std::floor(from) == from
                        ? std::fmod(from, 2.0) == 0
                        : FracPart(Number::Double(from), Number::Int16(2)).IsZero();
  return even ? AsDouble(Number::Double(from) + Number::Int16(1)) : from;
}

Result<PassRange> ReadPassRange(const std::string& fromText, const std::string& toText,
                                std::optional<double> resumeAt) {
  PassRange range;
  if (resumeAt) {
    // The number at resumeAt was already stepped, so 9 goes on at 10, with no move for even
    // numbers. fromText is not read as a number here.
    range.start = *resumeAt + 1;
  } else {
    try {
      range.start = FreshStart(LeadingNumber(fromText));
    } catch (const NumericError&) {
      return BeyondDoubles("first", fromText);
    }
  }
  // A try block of its own, so that the message names the number that failed.
  try {
    range.end = LeadingNumber(toText);
  } catch (const NumericError&) {
    return BeyondDoubles("last", toText);
  }
  const CounterReach reach = CounterReachFrom(range.start, range.end);
  if (reach == CounterReach::kLastTooHigh) {
    return Failure{"The last number " + QuotedText(toText) + " must be below " +
                   std::to_string(kExactIntegerLimit) +
                   " (2^53): from there on the counter cannot advance by 1."};
  }
  if (reach == CounterReach::kFirstTooLow) {
    return Failure{"The first number " + QuotedText(fromText) + " must be above -" +
                   std::to_string(kExactIntegerLimit) +
                   " (-2^53): below it the counter cannot advance by 1."};
  }
  return range;
}

Result<std::string> ResultsFileName(const std::string& fromText) {
  // Only a "/" could lead out of the folder (and a NUL cut the name short):
  // "." and ".." give the plain names PSQP-..txt and PSQP-...txt.
  if (fromText.find('/') != std::string::npos || fromText.find('\0') != std::string::npos) {
    return Failure{"The first number " + QuotedText(fromText) +
                   " cannot be used in the name of the results file: it must not hold \"/\" "
                   "or a NUL character."};
  }
  std::string name = "PSQP-" + fromText + ".txt";
  // Counted in bytes, not characters. "PSQP-" and ".txt" take 9 of them, so a NAME_MAX of 255
  // leaves 246 for fromText.
  if (name.size() > NAME_MAX) {
    return Failure{"The first number " + QuotedText(fromText) + " makes the name of the results " +
                   "file longer than " + std::to_string(NAME_MAX) + " bytes."};
  }
  return name;
}

Result<std::string> ResultsFilePath(const std::string& folder, const std::string& fromText) {
  Result<std::string> name = ResultsFileName(fromText);
  if (!name) return name;
  return folder + "/" + *name;
}

}  // namespace velk
