// LeadingNumber on arbitrary text: never crashes, and wherever the text is
// plain decimal its value is the one strtod gives for the same number with
// the skipped blanks taken out.
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "number/NumberText.h"
#include "number/NumericError.h"

namespace {

bool IsSkipped(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The longest prefix of the blank-free text that forms sign, digits with at
// most one period, and an exponent; written the way strtod reads it.
std::string PlainPrefix(std::string_view text, bool* isHex) {
  std::string s;
  for (char c : text) {
    if (!IsSkipped(c)) s += c;
  }
  *isHex = s.size() >= 2 && s[0] == '&' && (s[1] == 'h' || s[1] == 'H');
  if (*isHex) return s;
  std::string out;
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) out += s[i++];
  bool digits = false, period = false;
  for (; i < s.size(); ++i) {
    if (IsDigit(s[i])) {
      out += s[i];
      digits = true;
    } else if (s[i] == '.' && !period) {
      out += s[i];
      period = true;
    } else {
      break;
    }
  }
  if (!digits) return "0";
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
    std::string exp = "e";
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) exp += s[j++];
    bool expDigits = false;
    for (; j < s.size() && IsDigit(s[j]); ++j) {
      exp += s[j];
      expDigits = true;
    }
    if (expDigits) out += exp;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  bool isHex = false;
  std::string plain = PlainPrefix(text, &isHex);
  double got = 0;
  bool overflow = false;
  try {
    got = velk::LeadingNumber(text);
  } catch (const velk::NumericError& e) {
    if (e.Kind() != velk::NumericErrorKind::kOverflow) std::abort();
    overflow = true;
  }
  if (isHex) {
    // All hexadecimal digits after the prefix are read, as strtod reads "0x...".
    std::string hex = "0x";
    std::string_view s = plain;
    for (char c : s.substr(2)) {
      bool digit = IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
      if (!digit) break;
      hex += c;
    }
    double want = hex.size() == 2 ? 0.0 : std::strtod(hex.c_str(), nullptr);
    if (std::isinf(want) != overflow) std::abort();
    if (!overflow && got != want) std::abort();
    return 0;
  }
  errno = 0;
  double want = std::strtod(plain.c_str(), nullptr);
  bool wantOverflow = std::isinf(want);
  if (wantOverflow != overflow) std::abort();
  if (!overflow && got != want) std::abort();
  return 0;
}
