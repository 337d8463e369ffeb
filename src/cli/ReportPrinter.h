// ReportPrinter: velk-scan's report lines on stdout, as they stand (text),
// as CSV with a header row, as JSON lines, or as the b-file terms "k a(k)".
// The machine-readable forms are ReportRecord's, the dialect the window's
// CSV export shares. Remembers the first write error, after which it
// writes nothing more, so that the caller can stop the pass at once and
// say why. The results file is not its business: it always holds the text
// lines.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "cli/ScanOptions.h"
#include "report/ReportLine.h"

namespace velk {

class ProgressBar;

// The report line in `format`, without a line end; for CSV and JSON lines
// a column that is no number becomes an empty field or null. nullopt when
// the format has nothing for the line: a b-file line only for a line that
// covers a whole interval between two squares.
std::optional<std::string> FormatOutputLine(std::string_view line, OutputFormat format);
// The first line of the output: the CSV header, nothing for the others.
std::string OutputHeader(OutputFormat format);

class ReportPrinter {
 public:
  // Lines go to fd whole, through StopSignals::WriteLines: one at a time
  // when lineAtATime (a terminal, where bar, when not null, is erased
  // before each line: both share it), else in blocks of about 64 KiB.
  ReportPrinter(int fd, OutputFormat format, ProgressBar* bar, bool lineAtATime);

  // False once a write has failed (now or before).
  bool Print(std::string_view line);
  // The same for a line of a pass, whose figures come with it: the b-file
  // term is taken from them, not from the text.
  bool Print(std::string_view line, const ReportDoubles& figures);
  // Writes the header if no line did, then what is pending; false once a
  // write has failed.
  bool Finish();
  // errno of the first failed write, 0 while none failed.
  int Error() const { return error_; }

 private:
  static constexpr std::size_t kBlockBytes = 64 * 1024;

  bool Write(std::string_view text);
  bool Flush();

  int fd_;
  OutputFormat format_;
  ProgressBar* bar_;
  bool lineAtATime_;
  bool headerDone_ = false;
  std::string pending_;  // whole lines not yet written
  int error_ = 0;
};

}  // namespace velk
