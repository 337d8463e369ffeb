#include "report/RunSummary.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "number/NumberLimits.h"

namespace velk {
namespace {

// The first line with a new extreme keeps it: ties go to the earlier square.
void Lower(std::optional<SummaryExtreme>& extreme, double value, double square) {
  if (!extreme || value < extreme->value) extreme = SummaryExtreme{value, square};
}
void Higher(std::optional<SummaryExtreme>& extreme, double value, double square) {
  if (!extreme || value > extreme->value) extreme = SummaryExtreme{value, square};
}

// A ratio as the whole hundredths its two-decimal text stands for.
long long Hundredths(double ratio) {
  return std::llround(ratio * 100);
}

std::string Seconds(double seconds, const char* format) {
  char text[48];
  std::snprintf(text, sizeof text, format, seconds);
  return text;
}

struct Named {
  const char* text;  // the name in Text()
  const char* key;   // the key in Json()
  std::optional<SummaryExtreme> SummaryFigures::*extreme;
  const char* unit;  // after the value in Text(), or ""
};

constexpr Named kExtremes[] = {
    {"smallest Prime Count", "smallest_prime_count", &SummaryFigures::smallestPrimeCount, ""},
    {"largest Prime Count", "largest_prime_count", &SummaryFigures::largestPrimeCount, ""},
    {"smallest Difference", "smallest_difference", &SummaryFigures::smallestDifference, ""},
    {"largest Difference", "largest_difference", &SummaryFigures::largestDifference, ""},
    {"largest |Prime Ratio - Log Ratio|", "largest_ratio_gap", &SummaryFigures::largestRatioGap,
     " percentage points"},
};

}  // namespace

std::string SummaryNumber(double value) {
  char text[32];
  if (std::floor(value) == value && std::abs(value) < kExactIntegerLimit) {
    const auto end = std::to_chars(text, text + sizeof text, static_cast<long long>(value)).ptr;
    return std::string(text, end);
  }
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

RunSummary::RunSummary(std::size_t retractable) : retractable_(retractable) {}

bool RunSummary::AddLine(std::string_view line) {
  const std::optional<ReportDoubles> fields = ParseReportLine(line);
  if (!fields) return false;
  Add(*fields);
  return true;
}

void RunSummary::Add(const ReportDoubles& f) {
  if (retractable_ > 0) {
    if (ring_.empty()) ring_.resize(retractable_);  // once, at the first line
    if (ringFilled_ < retractable_) {
      ring_[(ringHead_ + ringFilled_++) % retractable_] = figures_;
    } else {
      ring_[ringHead_] = figures_;  // the oldest goes
      ringHead_ = (ringHead_ + 1) % retractable_;
    }
  }
  const double square = f.PerfectSquare;
  ++figures_.intervals;
  figures_.primes += f.PrimeCount;
  if (f.IntervalCount > 1) Lower(figures_.smallestPrimeCount, f.PrimeCount, square);
  Higher(figures_.largestPrimeCount, f.PrimeCount, square);
  Lower(figures_.smallestDifference, f.Difference, square);
  Higher(figures_.largestDifference, f.Difference, square);
  const long long gap = std::llabs(Hundredths(f.PrimeRatio) - Hundredths(f.LogRatio));
  if (!figures_.largestRatioGap || gap > Hundredths(figures_.largestRatioGap->value)) {
    figures_.largestRatioGap = SummaryExtreme{static_cast<double>(gap) / 100, square};
  }
}

void RunSummary::Retract(std::uint64_t lines) {
  lines = std::min<std::uint64_t>(lines, figures_.intervals);
  if (lines == 0 || ringFilled_ == 0) return;
  const std::size_t back = lines < ringFilled_ ? static_cast<std::size_t>(lines) : ringFilled_;
  ringFilled_ -= back;
  figures_ = ring_[(ringHead_ + ringFilled_) % retractable_];
}

void RunSummary::Clear() {
  figures_ = {};
  progress_ = {};
  resultsDigest_.clear();
  ringHead_ = 0;
  ringFilled_ = 0;
}

std::optional<double> RunSummary::NumbersPerSecond() const {
  if (!(progress_.seconds > 0)) return std::nullopt;
  return progress_.numbers / progress_.seconds;
}

std::string RunSummary::Text() const {
  std::string text = "intervals closed: " + SummaryNumber(static_cast<double>(figures_.intervals)) +
                     "\nprimes counted: " + SummaryNumber(figures_.primes) + "\n";
  for (const Named& named : kExtremes) {
    text += named.text;
    text += ": ";
    const std::optional<SummaryExtreme>& extreme = figures_.*named.extreme;
    if (extreme) {
      text += SummaryNumber(extreme->value) + named.unit + " at " +
              SummaryNumber(extreme->perfectSquare);
    } else {
      text += "none";
    }
    text += '\n';
  }
  text += "numbers stepped: " + SummaryNumber(progress_.numbers) + "\n";
  text += "time: " + Seconds(progress_.seconds, "%.3f") + " s\n";
  const std::optional<double> rate = NumbersPerSecond();
  text += "numbers per second: " + (rate ? SummaryNumber(std::round(*rate)) : "-") + "\n";
  if (!resultsDigest_.empty()) text += "results file sha256: " + resultsDigest_ + "\n";
  return text;
}

std::string RunSummary::Json() const {
  std::string json =
      "{\"intervals_closed\":" + SummaryNumber(static_cast<double>(figures_.intervals)) +
      ",\"primes_counted\":" + SummaryNumber(figures_.primes);
  for (const Named& named : kExtremes) {
    json += ",\"";
    json += named.key;
    json += "\":";
    const std::optional<SummaryExtreme>& extreme = figures_.*named.extreme;
    json += extreme ? "{\"value\":" + SummaryNumber(extreme->value) +
                          ",\"perfect_square\":" + SummaryNumber(extreme->perfectSquare) + "}"
                    : "null";
  }
  json += ",\"numbers_stepped\":" + SummaryNumber(progress_.numbers);
  json += ",\"seconds\":" + Seconds(progress_.seconds, "%.6f");
  const std::optional<double> rate = NumbersPerSecond();
  json += ",\"numbers_per_second\":" + (rate ? SummaryNumber(std::round(*rate)) : "null");
  if (!resultsDigest_.empty()) json += ",\"results_sha256\":\"" + resultsDigest_ + "\"";
  json += '}';
  return json;
}

}  // namespace velk
