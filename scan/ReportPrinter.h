// ReportPrinter: velk-scan's report lines on stdout. Remembers the first
// write error, after which it writes nothing more, so that the caller can
// stop the pass at once and say why.
#pragma once

#include <cstdio>
#include <string>

namespace velk {

class ProgressBar;

class ReportPrinter {
 public:
  // bar, when not null, is erased before each line: both share a terminal.
  ReportPrinter(std::FILE* out, ProgressBar* bar);

  // False once a write has failed (now or before).
  bool Print(const std::string& line);
  // Flushes what is buffered; false once a write has failed.
  bool Finish();
  // errno of the first failed write, 0 while none failed.
  int Error() const { return error_; }

 private:
  bool Check();

  std::FILE* out_;
  ProgressBar* bar_;
  int error_ = 0;
};

}  // namespace velk
