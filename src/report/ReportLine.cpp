#include "report/ReportLine.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "number/NumberLimits.h"
#include "number/NumberText.h"

namespace velk {
namespace {

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// One column: an integer, a decimal ("66.67", "40.", ".5"), a double with an
// exponent ("1E+15"), or the lone point that the ratio pattern shows for 0.
std::optional<double> ParseColumn(std::string_view text) {
  if (text == ".") return 0.0;
  if (text.empty()) return std::nullopt;
  if (text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
  if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Appends the digits of an integral value whose text form is exactly
// those digits: the integer kinds, a decimal that is a whole number in the
// 64-bit range (NumberText drops a decimal's trailing zeros), a whole
// double below 10^15 (15 digits or fewer are written positionally; -0 is
// "0"). False, with nothing appended, for every other value.
bool AppendInteger(Number value, std::string& out) {
  std::int64_t whole = 0;
  switch (value.kind()) {
    case Number::Kind::kBoolean:
    case Number::Kind::kInt16:
    case Number::Kind::kInt32:
      whole = value.IntValue();
      break;
    case Number::Kind::kDouble: {
      const double d = value.DoubleValue();
      if (!(std::fabs(d) < kDigitsLimit) || std::floor(d) != d) return false;
      whole = static_cast<std::int64_t>(d);
      break;
    }
    case Number::Kind::kDecimal:
      if (!value.DecimalValue().TryToInt64(&whole)) return false;
      break;
    default:
      return false;
  }
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, whole).ptr;
  out.append(digits, static_cast<std::size_t>(end - digits));
  return true;
}

// The digits of an integer, as AppendInteger writes them.
char* WriteInteger(char* p, std::int64_t value) noexcept {
  return std::to_chars(p, p + 20, value).ptr;
}

char* WriteSeparator(char* p) noexcept {
  for (const char c : ReportLine::kSeparator) *p++ = c;
  return p;
}

// A count column: NumberText, trimmed.
void AppendCount(Number value, std::string& out) {
  if (!AppendInteger(value, out)) out += Trim(NumberText(value));
}

// A status number: SignedNumberText, trimmed.
void AppendSigned(Number value, std::string& out) {
  if (!AppendInteger(value, out)) out += Trim(SignedNumberText(value));
}

}  // namespace

void AppendReportLine(const ReportValues& v, std::string& out) {
  AppendCount(v.PerfectSquare, out);
  out += ReportLine::kSeparator;
  AppendCount(v.IntervalCount, out);
  out += ReportLine::kSeparator;
  AppendCount(v.PrimeCount, out);
  out += ReportLine::kSeparator;
  out += FormatTwoDecimals(v.PrimeRatio);
  out += ReportLine::kSeparator;
  AppendCount(v.LogCount, out);
  out += ReportLine::kSeparator;
  out += FormatTwoDecimals(v.LogRatio);
  out += ReportLine::kSeparator;
  AppendCount(v.Difference, out);
}

namespace {

// Room for the line of any figures: seven columns of at most 20 bytes and
// the separators, or a Prime Ratio beyond 2^61 in FormatTwoDecimals' digits
// (a double's integer part has at most 309 of them).
constexpr std::size_t kFiguresLineRoom = ReportLine::kMaxLength + 320;

// The line of the figures from `buf`; `square` and `length` receive the
// digits of those two columns, which the status text repeats. Every column
// is the text AppendReportLine gives the values' kinds: whole numbers below
// 10^15 (and the square below 2^53, a decimal) are their digits, the ratios
// FormatTwoDecimals' hundredths.
char* WriteFiguresLine(char* buf, const ReportFigures& f, std::string_view* square,
                       std::string_view* length) {
  char* p = buf;
  p = WriteInteger(p, static_cast<std::int64_t>(f.PerfectSquare));
  *square = std::string_view(buf, static_cast<std::size_t>(p - buf));
  p = WriteSeparator(p);
  char* const lengthAt = p;
  p = WriteInteger(p, static_cast<std::int64_t>(f.IntervalCount));
  *length = std::string_view(lengthAt, static_cast<std::size_t>(p - lengthAt));
  p = WriteSeparator(p);
  p = WriteInteger(p, static_cast<std::int64_t>(f.PrimeCount));
  p = WriteSeparator(p);
  unsigned __int128 hundredths = 0;
  if (DoubleHundredths(f.PrimeRatio, &hundredths)) {
    p = WriteHundredths(p, hundredths, f.PrimeRatio < 0);
  } else {
    // Not reached for a count below 10^15: its ratio stays far below 2^61.
    const std::string text = FormatTwoDecimals(Number::Double(f.PrimeRatio));
    std::memcpy(p, text.data(), text.size());
    p += text.size();
  }
  p = WriteSeparator(p);
  p = WriteInteger(p, f.LogCount);
  p = WriteSeparator(p);
  p = WriteHundredths(p, f.LogRatioHundredths, false);
  p = WriteSeparator(p);
  return WriteInteger(p, f.Difference);
}

}  // namespace

void AppendReportLine(const ReportFigures& f, std::string& out) {
  char buf[kFiguresLineRoom];
  std::string_view square;
  std::string_view length;
  const char* end = WriteFiguresLine(buf, f, &square, &length);
  out.append(buf, static_cast<std::size_t>(end - buf));
}

void AppendReportTexts(const ReportFigures& f, std::string& line, std::string& status) {
  char buf[kFiguresLineRoom];
  std::string_view square;
  std::string_view length;
  const char* end = WriteFiguresLine(buf, f, &square, &length);
  line.append(buf, static_cast<std::size_t>(end - buf));
  if (!(f.Opened < kDigitsLimit)) {
    // From 10^15 the opening double takes its exponent form.
    AppendStatusText(Number::Double(f.Opened),
                     Number::Dec(Decimal::FromInt(static_cast<std::int64_t>(f.PerfectSquare))),
                     Number::Double(static_cast<double>(f.IntervalCount)), status);
    return;
  }
  // The opening's digits, then those of the square and the length again.
  char text[3 * 20 + 5];
  char* p = WriteInteger(text, static_cast<std::int64_t>(f.Opened));
  std::memcpy(p, " - ", 3);
  p += 3;
  std::memcpy(p, square.data(), square.size());
  p += square.size();
  std::memcpy(p, ": ", 2);
  p += 2;
  std::memcpy(p, length.data(), length.size());
  p += length.size();
  status.append(text, static_cast<std::size_t>(p - text));
}

ReportDoubles ReportDoublesOf(const ReportFigures& f) {
  // The ratio's text shows its hundredths rounded as WriteFiguresLine
  // rounds them; the double of that text is the quotient, correctly rounded
  // both ways. A ratio beyond the hundredths' range (none of a line) takes
  // FormatTwoDecimals' text, read back.
  unsigned __int128 hundredths = 0;
  double primeRatio = 0;
  if (DoubleHundredths(f.PrimeRatio, &hundredths)) {
    primeRatio = static_cast<double>(hundredths) / 100;
    if (f.PrimeRatio < 0) primeRatio = -primeRatio;
  } else {
    primeRatio = ParseColumn(FormatTwoDecimals(Number::Double(f.PrimeRatio))).value_or(0);
  }
  return ReportDoubles{
      static_cast<double>(f.PerfectSquare), static_cast<double>(f.IntervalCount),
      static_cast<double>(f.PrimeCount),    primeRatio,
      static_cast<double>(f.LogCount),      static_cast<double>(f.LogRatioHundredths) / 100,
      static_cast<double>(f.Difference)};
}

void AppendStatusText(Number opened, Number closed, Number length, std::string& out) {
  AppendSigned(opened, out);
  out += " - ";
  AppendSigned(closed, out);
  out += ": ";
  AppendSigned(length, out);
}

std::string FormatReportLine(const ReportValues& values) {
  std::string line;
  line.reserve(ReportLine::kMaxLength);
  AppendReportLine(values, line);
  return line;
}

ReportValues ReportValuesOf(const ReportDoubles& f) {
  return ReportValues{Number::Double(f.PerfectSquare), Number::Double(f.IntervalCount),
                      Number::Double(f.PrimeCount),    Number::Double(f.PrimeRatio),
                      Number::Double(f.LogCount),      Number::Double(f.LogRatio),
                      Number::Double(f.Difference)};
}

std::optional<std::array<std::string_view, ReportLine::kColumnCount>> SplitReportLine(
    std::string_view line) {
  std::array<std::string_view, ReportLine::kColumnCount> columns{};
  std::size_t column = 0;
  while (true) {
    if (column == ReportLine::kColumnCount) return std::nullopt;  // more columns
    const std::size_t comma = line.find(',');
    columns[column++] = TrimBlanks(line.substr(0, comma));
    if (comma == std::string_view::npos) break;
    line.remove_prefix(comma + 1);
  }
  if (column != ReportLine::kColumnCount) return std::nullopt;
  return columns;
}

std::optional<ReportDoubles> ParseReportLine(std::string_view line) {
  const auto columns = SplitReportLine(line);
  if (!columns) return std::nullopt;
  std::array<double, ReportLine::kColumnCount> values{};
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::optional<double> value = ParseColumn((*columns)[i]);
    if (!value) return std::nullopt;
    values[i] = *value;
  }
  return ReportDoubles{values[0], values[1], values[2], values[3], values[4], values[5], values[6]};
}

}  // namespace velk
