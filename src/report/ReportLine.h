// ReportLine: the one owner of the report line's layout. The step builds
// its lines here; the window's tooltip, the chart, the CSV export and the
// batch command's output formats read and name the columns from here.
//
// Contract
//  - A report line is seven columns joined by kSeparator (" , "), nothing
//    before the first or after the last; no line end (the results file adds
//    CR LF after each line, the list and the clipboard hold the bare line).
//  - Columns, in kColumnNames order: Perfect Square, Interval Count, Prime
//    Count, Log Count and Difference are NumberText, trimmed: digits with an
//    optional "-" (Difference, and the counts of fractional ranges), a
//    decimal point with at least one digit before it ("0.5", "16.25"), or a
//    double's exponent form beyond 15 digits ("1E+15", "1.0000000000000002E+16").
//    Prime Ratio and Log Ratio are FormatTwoDecimals ("##.##"): at most two
//    decimals, no zero before the point, the point always: "66.67", "40.",
//    ".5", and a lone "." for a ratio that rounds to 0 (0, or below 0.005).
//  - FormatReportLine gives exactly the bytes of the literal step for the
//    values the step computed, of whatever kinds they are.
//  - ParseReportLine reads every line FormatReportLine can give back into
//    seven doubles; a lone "." reads as 0. Anything else (another column
//    count, an empty or non-numeric column, inf/nan) gives nullopt. Blanks
//    around a column are skipped, so "4,3,2,66.67,1,33.33,1" reads as well.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "number/Number.h"

namespace velk {

// The values of one closed interval, in the kinds the step computed them.
struct ReportValues {
  Number PerfectSquare;  // n, the decimal of the counter
  Number IntervalCount;  // n minus the square that opened the interval
  Number PrimeCount;
  Number PrimeRatio;  // 100 * PrimeCount / IntervalCount
  Number LogCount;    // Floor(n / ln n - LastSquare / ln LastSquare); 0 for 1, 1 for 4
  Number LogRatio;    // 100 * LogCount / IntervalCount
  Number Difference;  // PrimeCount - LogCount
};

// The values of an interval whose every column the step writes as plain
// digits, as machine integers: the closing square below 2^53, the length
// and the prime count below 10^15, the opening square an integral double,
// the Log Ratio already rounded to hundredths. AppendReportLine writes the bytes
// that the ReportValues of the same interval give; the scan builds them where
// it can prove the figures equal to its literal arithmetic.
struct ReportFigures {
  std::uint64_t PerfectSquare = 0;
  std::uint64_t IntervalCount = 0;
  std::uint64_t PrimeCount = 0;
  double PrimeRatio = 0;  // the double the step computes; rounded as FormatTwoDecimals does
  std::int64_t LogCount = 0;
  std::uint64_t LogRatioHundredths = 0;  // 100 * LogCount / IntervalCount, in hundredths
  std::int64_t Difference = 0;
  double Opened = 0;  // the square that opened the interval, a double (the status text)
};

// The same seven values as doubles: a line's columns read back from its
// text, or a point the chart keeps.
struct ReportDoubles {
  double PerfectSquare = 0;
  double IntervalCount = 0;
  double PrimeCount = 0;
  double PrimeRatio = 0;  // a lone "." reads as 0
  double LogCount = 0;
  double LogRatio = 0;  // a lone "." reads as 0
  double Difference = 0;

  friend bool operator==(const ReportDoubles&, const ReportDoubles&) = default;
};

struct ReportLine {
  static constexpr std::size_t kColumnCount = 7;
  static constexpr std::array<std::string_view, kColumnCount> kColumnNames = {
      "Perfect Square", "Interval Count", "Prime Count", "Prime Ratio",
      "Log Count",      "Log Ratio",      "Difference"};
  static constexpr std::string_view kSeparator = " , ";
  // List1's tooltip: the column names joined by ", ".
  static constexpr std::string_view kColumnTooltip =
      "Perfect Square, Interval Count, Prime Count, Prime Ratio, Log Count, Log Ratio, "
      "Difference";
  // The longest line FormatReportLine gives: seven 30-character numbers
  // (a 96-bit decimal with sign and point) and six separators.
  static constexpr std::size_t kMaxLength = 7 * 31 + 6 * 3;
};

// The line for the values (see the contract above).
std::string FormatReportLine(const ReportValues& values);
// The same appended to `out`; allocates nothing when `out` has
// kMaxLength bytes of spare capacity. Integral columns are written with
// std::to_chars; other values take the literal text forms.
void AppendReportLine(const ReportValues& values, std::string& out);
// The line of the figures; one append, nothing allocated when `out` has
// kMaxLength bytes of spare capacity.
void AppendReportLine(const ReportFigures& figures, std::string& out);
// The same line appended to `line`, and to `status` the status text: the
// bytes of AppendStatusText of the opening double, the closing square and
// the length.
void AppendReportTexts(const ReportFigures& figures, std::string& line, std::string& status);
// The columns of the figures' line as numbers: exactly what ParseReportLine
// reads back from that line (each ratio the double of its two-decimal text,
// hundredths / 100), without the text.
ReportDoubles ReportDoublesOf(const ReportFigures& figures);

// The status text of a closed interval (StatusTail): the square that
// opened it, " - ", the square that closed it, ": ", the length, each as
// SignedNumberText, trimmed ("9 - 16: 7"). Appended to `out`, allocating
// nothing when it has the room; integral values through std::to_chars.
void AppendStatusText(Number opened, Number closed, Number length, std::string& out);

// The values of a line read back, every column a double: the line a reader
// rebuilds from the numbers alone (a Perfect Square of 16 digits or more,
// a decimal in the scan, comes back in the double's exponent form).
ReportValues ReportValuesOf(const ReportDoubles& fields);

// The seven column texts, blanks around them removed; nullopt when the
// line does not hold exactly seven columns. The views point into `line`.
std::optional<std::array<std::string_view, ReportLine::kColumnCount>> SplitReportLine(
    std::string_view line);
// The seven columns as numbers; nullopt when the text is no report line.
std::optional<ReportDoubles> ParseReportLine(std::string_view line);

}  // namespace velk
