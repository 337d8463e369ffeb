/*
 * Writes lines to a stdio stream and holds on to the first error; Print and Finish clear errno
 * first, so that Check reads the code of their own calls.
 */
#include "scan/ReportPrinter.h"

#include <cerrno>

#include "scan/ProgressBar.h"

namespace velk {

ReportPrinter::ReportPrinter(std::FILE* out, ProgressBar* bar) : out_(out), bar_(bar) {}

bool ReportPrinter::Check() {
  // EIO replaces a zero errno, because 0 means no failure.
  if (error_ == 0 && std::ferror(out_)) error_ = errno != 0 ? errno : EIO;
  return error_ == 0;
}

bool ReportPrinter::Print(const std::string& line) {
  if (error_ != 0) return false;
  if (bar_ != nullptr) bar_->Erase();
  errno = 0;
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fputc('\n', out_);
  return Check();
}

bool ReportPrinter::Finish() {
  if (error_ != 0) return false;
  errno = 0;
  std::fflush(out_);
  return Check();
}

}  // namespace velk
