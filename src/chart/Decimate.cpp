#include "chart/Decimate.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velk {

std::vector<std::size_t> DecimateMinMax(std::span<const ReportDoubles> points,
                                        double ReportDoubles::*y, double xMin, double xMax,
                                        int columns) {
  constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  columns = std::max(columns, 1);
  const auto columnCount = static_cast<std::size_t>(columns);
  std::vector<std::size_t> lowest(columnCount, kNone);
  std::vector<std::size_t> highest(columnCount, kNone);
  std::vector<std::size_t> first(columnCount, kNone);
  std::vector<std::size_t> last(columnCount, kNone);
  std::size_t before = kNone;  // nearest point left of the range
  std::size_t after = kNone;   // nearest point right of it
  const double width = xMax - xMin;

  for (std::size_t i = 0; i < points.size(); ++i) {
    const double x = points[i].PerfectSquare;
    if (x < xMin) {
      if (before == kNone || x > points[before].PerfectSquare) before = i;
      continue;
    }
    if (x > xMax) {
      if (after == kNone || x < points[after].PerfectSquare) after = i;
      continue;
    }
    std::size_t column = 0;
    if (width > 0) {
      const double at = std::floor((x - xMin) / width * columns);
      column = std::min(static_cast<std::size_t>(std::max(at, 0.0)), columnCount - 1);
    }
    if (first[column] == kNone) first[column] = i;
    last[column] = i;
    const double value = points[i].*y;
    if (lowest[column] == kNone || value < points[lowest[column]].*y) lowest[column] = i;
    if (highest[column] == kNone || value > points[highest[column]].*y) highest[column] = i;
  }

  std::vector<std::size_t> kept;
  kept.reserve(4 * columnCount + 2);
  if (before != kNone) kept.push_back(before);
  if (after != kNone) kept.push_back(after);
  for (std::size_t c = 0; c < columnCount; ++c) {
    if (first[c] == kNone) continue;
    kept.insert(kept.end(), {first[c], lowest[c], highest[c], last[c]});
  }
  std::sort(kept.begin(), kept.end());
  kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
  return kept;
}

}  // namespace velk
