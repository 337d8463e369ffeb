#include "cli/ReportPrinter.h"

#include <cerrno>

#include "cli/ProgressBar.h"
#include "report/ReportRecord.h"

namespace velk {

std::string OutputHeader(OutputFormat format) {
  return format == OutputFormat::kCsv ? CsvHeader() : std::string();
}

std::optional<std::string> FormatOutputLine(std::string_view line, OutputFormat format) {
  switch (format) {
    case OutputFormat::kText:
      return std::string(line);
    case OutputFormat::kCsv:
      return CsvRecord(line);
    case OutputFormat::kJsonLines:
      return JsonRecord(line);
    case OutputFormat::kBFile:
      return BFileRecord(line);
  }
  return std::nullopt;
}

ReportPrinter::ReportPrinter(std::FILE* out, OutputFormat format, ProgressBar* bar)
    : out_(out), format_(format), bar_(bar) {}

bool ReportPrinter::Write(std::string_view text) {
  if (error_ != 0) return false;
  if (bar_ != nullptr) bar_->Erase();
  errno = 0;
  std::fwrite(text.data(), 1, text.size(), out_);
  std::fputc('\n', out_);
  if (std::ferror(out_)) error_ = errno != 0 ? errno : EIO;
  return error_ == 0;
}

bool ReportPrinter::Print(const std::string& line) {
  if (!headerDone_) {
    headerDone_ = true;
    if (format_ == OutputFormat::kCsv && !Write(OutputHeader(format_))) return false;
  }
  if (format_ == OutputFormat::kText) return Write(line);
  const std::optional<std::string> record = FormatOutputLine(line, format_);
  if (!record) return error_ == 0;
  return Write(*record);
}

bool ReportPrinter::Finish() {
  if (!headerDone_) {
    headerDone_ = true;
    // A CSV reader expects the header even when no interval closed.
    if (format_ == OutputFormat::kCsv) Write(OutputHeader(format_));
  }
  if (error_ != 0) return false;
  errno = 0;
  std::fflush(out_);
  if (std::ferror(out_)) error_ = errno != 0 ? errno : EIO;
  return error_ == 0;
}

}  // namespace velk
