// The report line: closing one interval (values, line, status text, list),
// the interval's values and texts, then the line's text and the status text
// alone, each the literal way first and the fast way after; and the run
// summary's reading of a line.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "number/Decimal.h"
#include "number/Number.h"
#include "report/IntervalFigures.h"
#include "report/IntervalTexts.h"
#include "report/ReportLine.h"
#include "report/RunSummary.h"
#include "scan/PassOutput.h"
#include "scan/ScanState.h"
#include "scan/StepNumber.h"
#include "testing/ReportLinePlain.h"

// GCC takes the free() of the replaced operator delete for a mismatch with
// the operator new beside it.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

// Every allocation of the process is counted, so that the benchmarks can
// show the allocations per line (the target is none).
namespace {
std::atomic<long> gAllocations{0};
}  // namespace

void* operator new(std::size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

using velk::Decimal;
using velk::Number;

// A sink that keeps nothing: only the scan's own work is timed.
class NullSink : public velk::PassSink {
 public:
  void Lines(std::span<const velk::PassLine> lines) override {
    benchmark::DoNotOptimize(lines.data());
  }
  int Progress(const velk::PassProgress&) override { return 1; }
};

// The squares k^2 of the default run's last lines and of the range from 10^12.
std::vector<std::uint64_t> Roots(std::uint64_t from) {
  std::vector<std::uint64_t> roots;
  for (std::uint64_t k = from; k < from + 1024; ++k) roots.push_back(k);
  return roots;
}

// One interval closed at k^2 after (k-1)^2, with a plausible prime count:
// the literal arithmetic (the step of --plain), then the figures.
template <velk::StepPrimality kPrimality>
void CloseIntervals(benchmark::State& state) {
  const std::vector<std::uint64_t> roots = Roots(static_cast<std::uint64_t>(state.range(0)));
  NullSink sink;
  velk::PassControl control;
  velk::ScanState scan;
  velk::PassOutput window(sink, control, scan.FileNo, 1);
  std::size_t i = 0;
  long allocations = 0;
  for (auto _ : state) {
    const long before = gAllocations.load(std::memory_order_relaxed);
    const std::uint64_t k = roots[i++ % roots.size()];
    scan.LastSquare = Number::Double(static_cast<double>((k - 1) * (k - 1)));
    scan.PrimeCount = velk::PrimeCountNumber(k / 8);
    const auto square = static_cast<std::int64_t>(k * k);
    benchmark::DoNotOptimize(velk::CloseInterval(scan, window, static_cast<double>(square),
                                                 Decimal::FromInt(square), kPrimality));
    // The lines go to the sink now and then, as a pass hands them over.
    if (i % 1024 == 0) window.HandOver();
    allocations += gAllocations.load(std::memory_order_relaxed) - before;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["allocations_per_line"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
void BM_CloseIntervalPlain(benchmark::State& state) {
  CloseIntervals<velk::StepPrimality::kText>(state);
}
void BM_CloseInterval(benchmark::State& state) {
  CloseIntervals<velk::StepPrimality::kWords>(state);
}
BENCHMARK(BM_CloseIntervalPlain)->Arg(9000)->Arg(1000000);
BENCHMARK(BM_CloseInterval)->Arg(9000)->Arg(1000000);

// What IntervalTexts takes: the opening, the count, the square as a double
// and as a decimal.
struct IntervalInput {
  Number last;
  Number primes;
  double value;
  Decimal n;
};

std::vector<IntervalInput> Inputs(std::uint64_t from) {
  std::vector<IntervalInput> inputs;
  for (const std::uint64_t k : Roots(from)) {
    const auto square = static_cast<std::int64_t>(k * k);
    inputs.push_back(IntervalInput{Number::Double(static_cast<double>((k - 1) * (k - 1))),
                                   velk::PrimeCountNumber(k / 8), static_cast<double>(square),
                                   Decimal::FromInt(square)});
  }
  return inputs;
}

// The values of those intervals, computed outside the timed loop.
std::vector<velk::ReportValues> Values(std::uint64_t from) {
  std::vector<velk::ReportValues> values;
  for (const IntervalInput& in : Inputs(from)) {
    values.push_back(velk::IntervalValuesPlain(in.last, in.primes, Number::Dec(in.n),
                                               Number::Double(in.value) - in.last));
  }
  return values;
}

// The line's values alone: the number model's arithmetic, then the figures.
void BM_IntervalValuesPlain(benchmark::State& state) {
  const std::vector<IntervalInput> inputs = Inputs(static_cast<std::uint64_t>(state.range(0)));
  std::size_t i = 0;
  for (auto _ : state) {
    const IntervalInput& in = inputs[i++ % inputs.size()];
    benchmark::DoNotOptimize(velk::IntervalValuesPlain(in.last, in.primes, Number::Dec(in.n),
                                                       Number::Double(in.value) - in.last));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IntervalValuesPlain)->Arg(9000)->Arg(1000000);

void BM_IntervalFigures(benchmark::State& state) {
  const std::vector<IntervalInput> inputs = Inputs(static_cast<std::uint64_t>(state.range(0)));
  std::size_t i = 0;
  for (auto _ : state) {
    const IntervalInput& in = inputs[i++ % inputs.size()];
    benchmark::DoNotOptimize(velk::IntervalFigures(in.last, in.primes, in.value, in.n));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IntervalFigures)->Arg(9000)->Arg(1000000);

// Values, line and status text together, into reused buffers: what a
// worker's IntervalLines and the driver's CloseInterval pay a line.
template <bool kPlain>
void IntervalTexts(benchmark::State& state) {
  const std::vector<IntervalInput> inputs = Inputs(static_cast<std::uint64_t>(state.range(0)));
  std::string line;
  std::string status;
  line.reserve(velk::ReportLine::kMaxLength);
  status.reserve(96);
  std::size_t i = 0;
  long allocations = 0;
  for (auto _ : state) {
    const long before = gAllocations.load(std::memory_order_relaxed);
    const IntervalInput& in = inputs[i++ % inputs.size()];
    line.clear();
    status.clear();
    if (kPlain) {
      velk::IntervalTextsPlain(in.last, in.primes, in.value, in.n, line, status);
    } else {
      velk::IntervalTexts(in.last, in.primes, in.value, in.n, line, status);
    }
    benchmark::DoNotOptimize(line.data());
    benchmark::DoNotOptimize(status.data());
    allocations += gAllocations.load(std::memory_order_relaxed) - before;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["allocations_per_line"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
void BM_IntervalTextsPlain(benchmark::State& state) {
  IntervalTexts<true>(state);
}
void BM_IntervalTexts(benchmark::State& state) {
  IntervalTexts<false>(state);
}
BENCHMARK(BM_IntervalTextsPlain)->Arg(9000)->Arg(1000000);
BENCHMARK(BM_IntervalTexts)->Arg(9000)->Arg(1000000);

void BM_ReportLinePlain(benchmark::State& state) {
  const std::vector<velk::ReportValues> values = Values(static_cast<std::uint64_t>(state.range(0)));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(velk::FormatReportLinePlain(values[i++ % values.size()]));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReportLinePlain)->Arg(9000)->Arg(1000000);

void BM_ReportLine(benchmark::State& state) {
  const std::vector<velk::ReportValues> values = Values(static_cast<std::uint64_t>(state.range(0)));
  std::string line;
  line.reserve(velk::ReportLine::kMaxLength);
  std::size_t i = 0;
  for (auto _ : state) {
    line.clear();
    velk::AppendReportLine(values[i++ % values.size()], line);
    benchmark::DoNotOptimize(line.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReportLine)->Arg(9000)->Arg(1000000);

void BM_StatusTextPlain(benchmark::State& state) {
  const std::vector<velk::ReportValues> values = Values(static_cast<std::uint64_t>(state.range(0)));
  const Number last = Number::Double(static_cast<double>(state.range(0) - 1) *
                                     static_cast<double>(state.range(0) - 1));
  std::size_t i = 0;
  for (auto _ : state) {
    const velk::ReportValues& v = values[i++ % values.size()];
    benchmark::DoNotOptimize(velk::StatusTextPlain(last, v.PerfectSquare, v.IntervalCount));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StatusTextPlain)->Arg(9000)->Arg(1000000);

void BM_StatusText(benchmark::State& state) {
  const std::vector<velk::ReportValues> values = Values(static_cast<std::uint64_t>(state.range(0)));
  const Number last = Number::Double(static_cast<double>(state.range(0) - 1) *
                                     static_cast<double>(state.range(0) - 1));
  std::string status;
  status.reserve(96);
  std::size_t i = 0;
  for (auto _ : state) {
    const velk::ReportValues& v = values[i++ % values.size()];
    status.clear();
    velk::AppendStatusText(last, v.PerfectSquare, v.IntervalCount, status);
    benchmark::DoNotOptimize(status.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StatusText)->Arg(9000)->Arg(1000000);

// What velk-scan's summary costs a line: reading it back and adding it (no
// allocation).
void BM_SummaryAddLine(benchmark::State& state) {
  std::vector<std::string> lines;
  for (const velk::ReportValues& v : Values(static_cast<std::uint64_t>(state.range(0)))) {
    lines.push_back(velk::FormatReportLine(v));
  }
  velk::RunSummary summary;
  std::size_t i = 0;
  const long allocations = gAllocations.load();
  for (auto _ : state) benchmark::DoNotOptimize(summary.AddLine(lines[i++ % lines.size()]));
  state.counters["allocs/line"] =
      benchmark::Counter(static_cast<double>(gAllocations.load() - allocations) /
                         static_cast<double>(state.iterations()));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SummaryAddLine)->Arg(9000)->Arg(1000000);

}  // namespace

BENCHMARK_MAIN();
