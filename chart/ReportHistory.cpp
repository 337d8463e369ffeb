/*
 * Keeps a bounded, evenly thinned record of comma-separated report lines and finds the kept point
 * nearest a given value. Append parses a line, stores it when its index falls on the current
 * stride, and thins the list once capacity is reached. Nearest uses a binary search while the
 * stored values have not decreased, else a full scan.
 */
#include "chart/ReportHistory.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "number/Number.h"
#include "number/NumberText.h"

namespace velk {
namespace {

constexpr std::size_t kColumns = 7;

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// One column: an integer, a decimal ("66.67", "40.", ".5"), a double with an
// exponent ("1E+15"), or the lone point that the ratio pattern shows for 0.
std::optional<double> ParseColumn(std::string_view text) {
  text = TrimBlanks(text);
  if (text == ".") return 0.0;
  if (text.empty()) return std::nullopt;
  // std::from_chars takes no leading plus sign, so it is removed first.
  if (text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
  // The whole column must be consumed, so 12x is refused, as are the inf and nan that from_chars
  // accepts.
  if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

// Below two, thinning could not shrink the list: a single point would stay while the stride
// doubled at each stored line.
ReportHistory::ReportHistory(std::size_t capacity)
    : capacity_(std::max<std::size_t>(capacity, 2)) {}

std::optional<ReportPoint> ReportHistory::ParseLine(std::string_view line) {
  std::array<double, kColumns> values{};
  std::size_t column = 0;
  while (true) {
    const std::size_t comma = line.find(',');
    // Checked before the write below, so an eighth column, even an empty one after a trailing
    // comma, never reaches the array.
    if (column == kColumns) return std::nullopt;  // more columns than a report line has
    const std::optional<double> value = ParseColumn(line.substr(0, comma));
    if (!value) return std::nullopt;
    values[column++] = *value;
    if (comma == std::string_view::npos) break;
    line.remove_prefix(comma + 1);
  }
  if (column != kColumns) return std::nullopt;
  return ReportPoint{values[0], values[1], values[2], values[3], values[4], values[5], values[6]};
}

bool ReportHistory::Append(std::string_view line) {
  const std::optional<ReportPoint> point = ParseLine(line);
  if (!point) {
    ++rejected_;
    return false;
  }
  const std::uint64_t index = appended_++;
  // A readable line off the stride is counted but not stored, and still returns true.
  if (index % stride_ != 0) return true;
  if (!points_.empty() && point->PerfectSquare < points_.back().PerfectSquare) ascending_ = false;
  points_.push_back(*point);
  if (points_.size() >= capacity_) Thin();
  return true;
}

void ReportHistory::Thin() {
  // Keep every second line: the kept lines stay evenly spread over the run.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < points_.size(); i += 2) points_[kept++] = points_[i];
  points_.resize(kept);
  stride_ *= 2;
  ++generation_;
}

void ReportHistory::Clear() {
  points_.clear();
  points_.shrink_to_fit();
  appended_ = 0;
  rejected_ = 0;
  stride_ = 1;
  ascending_ = true;
  // Counts on instead of restarting, so the clear shows as a change just as thinning does.
  ++generation_;
}

std::optional<std::size_t> ReportHistory::Nearest(double perfectSquare) const {
  if (points_.empty()) return std::nullopt;
  auto distance = [perfectSquare](const ReportPoint& p) {
    return std::abs(p.PerfectSquare - perfectSquare);
  };
  if (!ascending_) {
    const auto best = std::min_element(
        points_.begin(), points_.end(),
        [&](const ReportPoint& a, const ReportPoint& b) { return distance(a) < distance(b); });
    return static_cast<std::size_t>(best - points_.begin());
  }
  const auto after =
      std::lower_bound(points_.begin(), points_.end(), perfectSquare,
                       [](const ReportPoint& p, double value) { return p.PerfectSquare < value; });
  std::size_t index = static_cast<std::size_t>(after - points_.begin());
  if (index == points_.size()) return index - 1;
  // A tie goes to the earlier point: between 10 and 20, a query of 15 picks 10.
  if (index > 0 && distance(points_[index - 1]) <= distance(points_[index])) --index;
  return index;
}

std::string ReportHistory::LineText(const ReportPoint& point) {
  auto count = [](double value) { return Trim(NumberText(Number::Double(value))); };
  auto ratio = [](double value) { return FormatTwoDecimals(Number::Double(value)); };
  return count(point.PerfectSquare) + " , " + count(point.IntervalCount) + " , " +
         count(point.PrimeCount) + " , " + ratio(point.PrimeRatio) + " , " + count(point.LogCount) +
         " , " + ratio(point.LogRatio) + " , " + count(point.Difference);
}

}  // namespace velk
