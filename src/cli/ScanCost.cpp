#include "cli/ScanCost.h"

#include <array>
#include <cmath>
#include <cstddef>

namespace velk {
namespace {

// Nanoseconds per number at n, one core, straight between the points; two
// points at 10^12, where the zones meet. Measured as pieces run: seven and
// eight velk-scan --threads 1 side by side on a 15-core x86-64 (Dec 2026),
// over 1..1010000000000 and windows of 10^9..10^10 numbers; only the
// ratios matter to the plan. On a machine busy with other work the sieve,
// bound by memory, slows more than the trials (the ratio at 10^12 fell to
// about 17 there, against about 25 on a quiet one); 20 sits between. The
// points above 1.01 * 10^12 follow the shape measured alone (5.5 ns at
// 10^12, 5.0 at 10^13, 4.8 at 10^14, 5.0 at 10^15, 6.5 at 4 * 10^15 and
// 7.5 near 2^53), scaled to the one at 10^12.
struct Point {
  double n;
  double ns;
};
constexpr std::array<Point, 10> kTable = {{
    {0, 0.10},
    {1e10, 0.10},
    {1e11, 0.17},
    {1e12, 0.21},
    {1e12, 4.2},
    {1e13, 3.8},
    {1e14, 3.65},
    {1e15, 3.8},
    {4e15, 5.0},
    {9.007199254740992e15, 5.7},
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
