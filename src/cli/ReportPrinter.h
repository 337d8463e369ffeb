// ReportPrinter: velk-scan's report lines on stdout, as they stand (text),
// as CSV with a header row, or as JSON lines. Remembers the first write
// error, after which it writes nothing more, so that the caller can stop
// the pass at once and say why. The results file is not its business: it
// always holds the text lines.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "cli/ScanOptions.h"

namespace velk {

class ProgressBar;

// A column text of a report line as a JSON and CSV number: "40." gives
// "40", ".5" "0.5", "-.25" "-0.25", a lone "." (a ratio that rounds to 0)
// "0", "1E+15" stays. nullopt when the column is no number.
std::optional<std::string> NumberLiteral(std::string_view column);

// The report line in `format`, without a line end; for CSV and JSON lines
// a column that is no number becomes an empty field or null.
std::string FormatOutputLine(std::string_view line, OutputFormat format);
// The first line of the output: the CSV header, nothing for the others.
std::string OutputHeader(OutputFormat format);

class ReportPrinter {
 public:
  // bar, when not null, is erased before each line: both share a terminal.
  ReportPrinter(std::FILE* out, OutputFormat format, ProgressBar* bar);

  // False once a write has failed (now or before).
  bool Print(const std::string& line);
  // Writes the header if no line did, then flushes; false once a write has failed.
  bool Finish();
  // errno of the first failed write, 0 while none failed.
  int Error() const { return error_; }

 private:
  bool Write(std::string_view text);

  std::FILE* out_;
  OutputFormat format_;
  ProgressBar* bar_;
  bool headerDone_ = false;
  std::string buffer_;
  int error_ = 0;
};

}  // namespace velk
