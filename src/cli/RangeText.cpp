#include "cli/RangeText.h"

#include <cmath>
#include <cstdint>
#include <optional>

#include "number/Number.h"
#include "number/NumberLimits.h"
#include "number/NumberText.h"
#include "number/NumericError.h"
#include "scan/PassRange.h"
#include "scan/ShownText.h"

namespace velk {
namespace {

// The largest number a pass steps, 2^53 - 1.
constexpr std::uint64_t kLargestStepped = kExactIntegerLimit - 1;

bool IsSkipped(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The text without the blanks the reader skips.
std::string WithoutBlanks(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (!IsSkipped(c)) out += c;
  }
  return out;
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

// A whole value as digits (exactly, below 2^64), others as the pass shows them.
std::string ValueText(double value) {
  if (std::floor(value) == value && std::fabs(value) < 1.8e19) {
    // Appended, not "-" + ...: GCC 12 sees an overlap there (-Wrestrict).
    std::string text = value < 0 ? "-" : "";
    text += std::to_string(static_cast<std::uint64_t>(std::fabs(value)));
    return text;
  }
  return NumberText(Number::Double(value));
}

// base^exponent when it stays below 2^64.
std::optional<std::uint64_t> Power(std::uint64_t base, std::uint64_t exponent) {
  std::uint64_t value = 1;
  for (std::uint64_t i = 0; i < exponent; ++i) {
    if (base != 0 && value > UINT64_MAX / base) return std::nullopt;
    value *= base;
  }
  return value;
}

// What the user probably meant, as "write ...".
std::string Advice(const std::string& clean) {
  const std::string generic = "write the number in digits (1000000) or with an exponent (1e6)";
  std::string sign;
  std::string_view body = clean;
  if (!body.empty() && (body[0] == '-' || body[0] == '+')) {
    if (body[0] == '-') sign = "-";
    body.remove_prefix(1);
  }
  // A power: 10^12, 2^53, 10**6.
  std::size_t op = body.find('^');
  std::size_t opLength = 1;
  if (op == std::string_view::npos) {
    op = body.find("**");
    opLength = 2;
  }
  if (op != std::string_view::npos) {
    const std::string_view base = body.substr(0, op);
    const std::string_view exponent = body.substr(op + opLength);
    if (AllDigits(base) && AllDigits(exponent) && base.size() <= 6 && exponent.size() <= 4) {
      const std::uint64_t b = std::stoull(std::string(base));
      const std::uint64_t e = std::stoull(std::string(exponent));
      const auto value = Power(b, e);
      if (!value || static_cast<double>(*value) >= kExactIntegerLimit) {
        // 2^53 itself is where the counter stops stepping by 1: name the
        // largest number a pass takes, not one that is refused next.
        return "write " + sign + std::to_string(kLargestStepped) +
               (sign.empty() ? " (2^53 - 1), the largest" : " (1 - 2^53), the smallest") +
               " number a pass steps";
      }
      if (b == 10) {
        std::string advice = "write " + sign + "1e" + std::string(exponent);
        return advice + " or " + sign + std::to_string(*value);
      }
      return "write " + sign + std::to_string(*value);
    }
    return generic;
  }
  // Digits grouped in threes: 1,000,000, 1_000_000, 1'000'000.
  for (const char separator : {',', '_', '\''}) {
    if (body.find(separator) == std::string_view::npos) continue;
    std::string digits;
    std::size_t group = 0;
    bool first = true;
    bool grouped = true;
    for (char c : body) {
      if (c == separator) {
        if ((first && (group == 0 || group > 3)) || (!first && group != 3)) grouped = false;
        first = false;
        group = 0;
      } else if (IsDigit(c)) {
        digits += c;
        ++group;
      } else {
        grouped = false;
      }
    }
    if (grouped && group == 3) return "write " + sign + digits + ", without separators";
  }
  return generic;
}

}  // namespace

std::string RangeTextError(std::string_view option, const std::string& text) {
  const std::string shown = std::string(option) + " '" + ShownText(text) + "'";
  std::size_t end = 0;
  double value = 0;
  bool overflow = false;
  try {
    value = LeadingNumber(text, &end);
  } catch (const NumericError&) {
    overflow = true;  // the pass says so in its own words when the text is whole
  }
  bool whole = true;
  for (std::size_t i = end; i < text.size(); ++i) {
    if (!IsSkipped(text[i])) whole = false;
  }
  if (end > 0 && whole) return {};
  // A lone point is the number 0 to the reader, as the window takes it
  // (the results file is then PSQP-..txt).
  if (WithoutBlanks(text) == ".") return {};
  const std::string advice = Advice(WithoutBlanks(text));
  if (end == 0) return shown + " holds no number; " + advice;
  if (overflow) return shown + " starts with a number beyond the double range; " + advice;
  return shown + " reads as " + ValueText(value) + "; " + advice;
}

}  // namespace velk
