/*
 * Turns the seven values of a report into one line of text and such a line back into numbers.
 * Formatting writes the columns in a fixed order, the two ratios with two decimals. Parsing splits
 * at commas, strips blanks and reads each column as a finite double, and a single bad column or a
 * wrong column count rejects the whole line.
 */
#include "scan/ReportLine.h"

#include <charconv>
#include <cmath>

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
  // from_chars accepts a leading minus but no plus.
  if (text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
  // Text left over, as in "12x", is refused, and so are "inf" and "nan", which from_chars reads
  // without an error.
  if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

// Appends to what out already holds and adds no line ending. ParseReportLine assigns columns by
// position, so the order here and there must stay the same.
void AppendReportLine(const ReportValues& v, std::string& out) {
  out += Trim(NumberText(v.PerfectSquare));
  out += ReportLine::kSeparator;
  out += Trim(NumberText(v.IntervalCount));
  out += ReportLine::kSeparator;
  out += Trim(NumberText(v.PrimeCount));
  out += ReportLine::kSeparator;
  out += FormatTwoDecimals(v.PrimeRatio);
  out += ReportLine::kSeparator;
  out += Trim(NumberText(v.LogCount));
  out += ReportLine::kSeparator;
  out += FormatTwoDecimals(v.LogRatio);
  out += ReportLine::kSeparator;
  out += Trim(NumberText(v.Difference));
}

std::string FormatReportLine(const ReportValues& values) {
  std::string line;
  line.reserve(96);
  AppendReportLine(values, line);
  return line;
}

ReportValues ReportValuesOf(const ReportFields& f) {
  return ReportValues{Number::Double(f.PerfectSquare), Number::Double(f.IntervalCount),
                      Number::Double(f.PrimeCount),    Number::Double(f.PrimeRatio),
                      Number::Double(f.LogCount),      Number::Double(f.LogRatio),
                      Number::Double(f.Difference)};
}

// The columns are views into the caller's text and are valid only as long as it is.
std::optional<std::array<std::string_view, ReportLine::kColumnCount>> SplitReportLine(
    std::string_view line) {
  std::array<std::string_view, ReportLine::kColumnCount> columns{};
  std::size_t column = 0;
  while (true) {
    // Checked before storing, so an eighth column cannot be written past the array.
    if (column == ReportLine::kColumnCount) return std::nullopt;  // more columns
    const std::size_t comma = line.find(',');
    columns[column++] = TrimBlanks(line.substr(0, comma));
    // Must leave before the prefix is removed: npos + 1 wraps to 0, and the same text would be
    // read again.
    if (comma == std::string_view::npos) break;
    line.remove_prefix(comma + 1);
  }
  if (column != ReportLine::kColumnCount) return std::nullopt;
  return columns;
}

std::optional<ReportFields> ParseReportLine(std::string_view line) {
  const auto columns = SplitReportLine(line);
  if (!columns) return std::nullopt;
  std::array<double, ReportLine::kColumnCount> values{};
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::optional<double> value = ParseColumn((*columns)[i]);
    if (!value) return std::nullopt;
    values[i] = *value;
  }
  return ReportFields{values[0], values[1], values[2], values[3], values[4], values[5], values[6]};
}

}  // namespace velk
