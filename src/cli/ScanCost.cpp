#include "cli/ScanCost.h"

#include <array>
#include <cmath>
#include <cstddef>

#include "number/NumberLimits.h"

namespace velk {
namespace {

// Nanoseconds per number at n, one core, straight between the points.
// Measured on a 15-core x86-64 (Jan 2027) with bench/bench_plan.sh
// --measure, one core alone: the difference of two windows from each point
// (10^9 numbers up to 10^12, 2 * 10^8 to 4 * 10^8 beyond), so that a pass's
// set-up drops out. One exact sieve decides every long range, below 10^12
// and from there, so the cost grows only as a sieve's does: its bucket
// primes, up to the root, strike more of each segment. Only the ratios
// matter to the plan and to velk-scan --estimate, which times the range's
// own windows.
struct Point {
  double n;
  double ns;
};
constexpr std::array<Point, 10> kTable = {{
    {0, 0.072},
    {1e9, 0.072},
    {1e10, 0.094},
    {1e11, 0.105},
    {1e12, 0.150},
    {1e13, 0.214},
    {1e14, 0.270},
    {1e15, 0.310},
    {4e15, 0.330},
    {static_cast<double>(kExactIntegerLimit), 0.370},
}};

// The cost of segment i (from kTable[i] to kTable[i + 1]) up to x inside it.
double Within(std::size_t i, double x) {
  const Point a = kTable[i];
  const Point b = kTable[i + 1];
  const double slope = (b.ns - a.ns) / (b.n - a.n);
  const double t = x - a.n;
  return a.ns * t + slope * t * t / 2;
}

// The costs of the table's points.
std::array<double, kTable.size()> MakeCumulative() {
  std::array<double, kTable.size()> c{};
  for (std::size_t i = 1; i < kTable.size(); ++i) {
    c[i] = c[i - 1] + (kTable[i].n > kTable[i - 1].n ? Within(i - 1, kTable[i].n) : 0);
  }
  return c;
}
const std::array<double, kTable.size()> kCumulative = MakeCumulative();

}  // namespace

double ScanCost::UpTo(double n) {
  if (n <= 0) return 0;
  for (std::size_t i = 0; i + 1 < kTable.size(); ++i) {
    if (n <= kTable[i + 1].n && kTable[i + 1].n > kTable[i].n) {
      return kCumulative[i] + Within(i, n);
    }
  }
  const std::size_t last = kTable.size() - 1;
  return kCumulative[last] + kTable[last].ns * (n - kTable[last].n);
}

double ScanCost::NumberAt(double cost) {
  if (cost <= 0) return 0;
  for (std::size_t i = 0; i + 1 < kTable.size(); ++i) {
    if (kTable[i + 1].n <= kTable[i].n || cost > kCumulative[i + 1]) continue;
    // Solve a t + s t^2 / 2 = rest for t >= 0 (the density is positive).
    const Point a = kTable[i];
    const Point b = kTable[i + 1];
    const double slope = (b.ns - a.ns) / (b.n - a.n);
    const double rest = cost - kCumulative[i];
    double t = rest / a.ns;
    if (slope != 0) {
      // The root in the form that loses no digits when slope is small.
      t = 2 * rest / (a.ns + std::sqrt(a.ns * a.ns + 2 * slope * rest));
    }
    return a.n + t;
  }
  const std::size_t last = kTable.size() - 1;
  return kTable[last].n + (cost - kCumulative[last]) / kTable[last].ns;
}

}  // namespace velk
