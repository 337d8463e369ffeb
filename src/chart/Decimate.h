// DecimateMinMax: the points of a series worth drawing when there are far
// more of them than pixel columns.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "chart/ReportHistory.h"

namespace velk {

// Indices (ascending) of the points to draw for the column `y` against the
// Perfect Square, over [xMin, xMax] split into `columns` pixel columns: in
// every column its first and last point and those with the smallest and the
// largest value, so that no extreme is lost and the line between columns
// runs as drawn in full; plus the nearest point outside on either side, so
// that the line still runs to the edge. Points need not be sorted.
std::vector<std::size_t> DecimateMinMax(std::span<const ReportDoubles> points,
                                        double ReportDoubles::*y, double xMin, double xMax,
                                        int columns);

}  // namespace velk
