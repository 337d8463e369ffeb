#include "cli/ReportPrinter.h"

#include <cerrno>

#include "cli/ProgressBar.h"
#include "cli/StopSignals.h"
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

ReportPrinter::ReportPrinter(int fd, OutputFormat format, ProgressBar* bar, bool lineAtATime)
    : fd_(fd), format_(format), bar_(bar), lineAtATime_(lineAtATime) {
  pending_.reserve(kBlockBytes + 512);
}

bool ReportPrinter::Flush() {
  if (error_ != 0) return false;
  if (pending_.empty()) return true;
  if (bar_ != nullptr) bar_->Erase();
  error_ = StopSignals::WriteLines(fd_, pending_.data(), pending_.size());
  pending_.clear();
  return error_ == 0;
}

bool ReportPrinter::Write(std::string_view text) {
  if (error_ != 0) return false;
  pending_.append(text);
  pending_ += '\n';
  if (lineAtATime_ || pending_.size() >= kBlockBytes) return Flush();
  return true;
}

bool ReportPrinter::Print(std::string_view line) {
  if (!headerDone_) {
    headerDone_ = true;
    if (format_ == OutputFormat::kCsv && !Write(OutputHeader(format_))) return false;
  }
  if (format_ == OutputFormat::kText) return Write(line);
  const std::optional<std::string> record = FormatOutputLine(line, format_);
  if (!record) return error_ == 0;
  return Write(*record);
}

bool ReportPrinter::Print(std::string_view line, const ReportDoubles& figures) {
  if (format_ != OutputFormat::kBFile) return Print(line);
  headerDone_ = true;  // a b-file has no header
  const std::optional<std::string> record = BFileRecord(figures);
  if (!record) return error_ == 0;
  return Write(*record);
}

bool ReportPrinter::Finish() {
  if (!headerDone_) {
    headerDone_ = true;
    // A CSV reader expects the header even when no interval closed.
    if (format_ == OutputFormat::kCsv) Write(OutputHeader(format_));
  }
  return Flush();
}

}  // namespace velk
