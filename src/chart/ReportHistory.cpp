#include "chart/ReportHistory.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "number/Number.h"
#include "number/NumberLimits.h"

namespace velk {

ReportHistory::ReportHistory(std::size_t capacity)
    : capacity_(std::max<std::size_t>(capacity, 2)) {}

std::optional<ReportDoubles> ReportHistory::ParseLine(std::string_view line) {
  return ParseReportLine(line);
}

bool ReportHistory::Append(std::string_view line) {
  const std::optional<ReportDoubles> point = ParseLine(line);
  if (!point) {
    ++rejected_;
    return false;
  }
  Append(*point);
  return true;
}

void ReportHistory::Append(const ReportDoubles& point) {
  summary_.Add(point);
  const std::uint64_t index = appended_++;
  if (index % stride_ != 0) return;
  if (!points_.empty() && point.PerfectSquare < points_.back().PerfectSquare) ascending_ = false;
  points_.push_back(point);
  if (points_.size() >= capacity_) Thin();
}

void ReportHistory::Thin() {
  // Keep every second line: the kept lines stay evenly spread over the run.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < points_.size(); i += 2) points_[kept++] = points_[i];
  points_.resize(kept);
  stride_ *= 2;
  ++generation_;
}

void ReportHistory::Retract(std::uint64_t lines) {
  lines = std::min(lines, appended_);
  if (lines == 0) return;
  summary_.Retract(lines);
  // Appended line i was kept when i % stride_ == 0.
  const std::uint64_t first = appended_ - lines;
  const std::uint64_t keptBefore = (first + stride_ - 1) / stride_;
  if (points_.size() > keptBefore) points_.resize(static_cast<std::size_t>(keptBefore));
  appended_ = first;
  ++generation_;
}

void ReportHistory::Clear() {
  points_.clear();
  points_.shrink_to_fit();
  appended_ = 0;
  rejected_ = 0;
  stride_ = 1;
  ascending_ = true;
  summary_.Clear();
  ++generation_;
}

std::optional<std::size_t> ReportHistory::Nearest(double perfectSquare) const {
  if (points_.empty()) return std::nullopt;
  auto distance = [perfectSquare](const ReportDoubles& p) {
    return std::abs(p.PerfectSquare - perfectSquare);
  };
  if (!ascending_) {
    const auto best = std::min_element(
        points_.begin(), points_.end(),
        [&](const ReportDoubles& a, const ReportDoubles& b) { return distance(a) < distance(b); });
    return static_cast<std::size_t>(best - points_.begin());
  }
  const auto after = std::lower_bound(
      points_.begin(), points_.end(), perfectSquare,
      [](const ReportDoubles& p, double value) { return p.PerfectSquare < value; });
  std::size_t index = static_cast<std::size_t>(after - points_.begin());
  if (index == points_.size()) return index - 1;
  if (index > 0 && distance(points_[index - 1]) <= distance(points_[index])) --index;
  return index;
}

std::string ReportHistory::LineText(const ReportDoubles& point) {
  ReportValues values = ReportValuesOf(point);
  const double square = point.PerfectSquare;
  // Below 2^53 every integer is a double; the scan's counter stays below it.
  if (std::floor(square) == square && std::abs(square) < kExactIntegerLimit) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<long long>(square));
    values.PerfectSquare = Number::Dec(
        AsDecimal(std::string_view(digits, static_cast<std::size_t>(end.ptr - digits))));
  }
  return FormatReportLine(values);
}

}  // namespace velk
