// ReportHistory: every report line of the window's runs, kept as numbers for
// the chart, also the lines that the list cut has removed from List1, and
// the run's summary over every line appended (also those thinned out).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/ReportLine.h"
#include "report/RunSummary.h"

namespace velk {

class ReportHistory {
 public:
  // 2^21 lines (about 117 MB) cover every range up to 4*10^12; beyond that
  // the history thins itself instead of growing without bound.
  static constexpr std::size_t kDefaultCapacity = std::size_t{1} << 21;
  // Lines the summary can take back: a failed batch of the results file
  // (64 KiB, at least 27 bytes a line) holds fewer.
  static constexpr std::size_t kSummaryRetractable = 4096;

  explicit ReportHistory(std::size_t capacity = kDefaultCapacity);

  // Reads the seven columns of a report line ("4 , 3 , 2 , 66.67 , 1 ,
  // 33.33 , 1"); a ratio of "." is 0. A text that is no report line is
  // counted in Rejected() and otherwise ignored: false.
  bool Append(std::string_view line);
  // A line of a pass, its columns as the pass gives them with its text.
  void Append(const ReportDoubles& point);
  void Clear();
  // Forgets the newest `lines` appended (a batch the scan takes back to step
  // its numbers again); rejected lines are not counted among them.
  void Retract(std::uint64_t lines);

  // The lines kept, oldest first.
  const std::vector<ReportDoubles>& Points() const noexcept { return points_; }
  std::size_t Size() const noexcept { return points_.size(); }
  // Every line appended since the last Clear, kept or not.
  std::uint64_t Appended() const noexcept { return appended_; }
  std::uint64_t Rejected() const noexcept { return rejected_; }
  // 1 while every line is kept; after thinning only every Stride()-th line.
  std::uint64_t Stride() const noexcept { return stride_; }
  // Changes whenever kept lines are dropped (thinning, Clear), so that a
  // reader that follows the new lines knows to start over.
  std::uint64_t Generation() const noexcept { return generation_; }

  // The summary of every line appended since the last Clear, and of the
  // pass's progress as the window last set it.
  const RunSummary& Summary() const noexcept { return summary_; }
  void SetProgress(RunProgress progress) noexcept { summary_.SetProgress(progress); }

  // The numbers the run walks, first to last, as the window set them when
  // it started: what the progress is a fraction of. Empty before a run.
  struct RunRange {
    double first = 0;
    double last = 0;
  };
  void SetRange(RunRange range) noexcept { range_ = range; }
  const std::optional<RunRange>& Range() const noexcept { return range_; }

  // The kept line nearest to the given Perfect Square.
  std::optional<std::size_t> Nearest(double perfectSquare) const;

  // ParseReportLine's reading.
  static std::optional<ReportDoubles> ParseLine(std::string_view line);
  // The line's text again, as the scan wrote it: the Perfect Square with all
  // its digits (the scan's is a decimal; a double beyond 15 digits would
  // show its exponent form), the other columns as the numbers read.
  static std::string LineText(const ReportDoubles& point);

 private:
  void Thin();

  std::vector<ReportDoubles> points_;
  std::size_t capacity_;
  std::uint64_t appended_ = 0;
  std::uint64_t rejected_ = 0;
  std::uint64_t stride_ = 1;
  std::uint64_t generation_ = 0;
  bool ascending_ = true;  // Perfect Squares in ascending order (one run)
  RunSummary summary_{kSummaryRetractable};
  std::optional<RunRange> range_;
};

}  // namespace velk
