#include "cli/ReportPrinter.h"

#include <cctype>
#include <cerrno>

#include "cli/ProgressBar.h"
#include "report/ReportLine.h"

namespace velk {
namespace {

bool AllDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// "Perfect Square" -> "perfect_square".
std::string FieldName(std::string_view columnName) {
  std::string name;
  for (char c : columnName) {
    name += c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return name;
}

}  // namespace

std::optional<std::string> NumberLiteral(std::string_view column) {
  std::string_view rest = column;
  std::string out;
  if (!rest.empty() && rest.front() == '-') {
    out += '-';
    rest.remove_prefix(1);
  }
  std::string_view exponent;
  if (const std::size_t e = rest.find_first_of("eE"); e != std::string_view::npos) {
    exponent = rest.substr(e + 1);
    rest = rest.substr(0, e);
    std::string_view digits = exponent;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
      digits.remove_prefix(1);
    if (digits.empty() || !AllDigits(digits)) return std::nullopt;
  }
  const std::size_t point = rest.find('.');
  const std::string_view whole = rest.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : rest.substr(point + 1);
  if (!AllDigits(whole) || !AllDigits(fraction)) return std::nullopt;
  if (whole.empty() && fraction.empty()) {
    // A lone "." is a ratio that rounds to 0; "-", "" or "E5" are no number.
    if (point == std::string_view::npos || out == "-" || !exponent.empty()) return std::nullopt;
    return "0";
  }
  out += whole.empty() ? "0" : std::string(whole);
  // Appended piece by piece: GCC 12 takes `out += "." + std::string(...)`
  // for an overlapping copy (-Wrestrict).
  if (!fraction.empty()) {
    out += '.';
    out += fraction;
  }
  if (!exponent.empty()) {
    out += 'E';
    out += exponent;
  }
  return out;
}

std::string OutputHeader(OutputFormat format) {
  if (format != OutputFormat::kCsv) return {};
  std::string header;
  for (std::string_view name : ReportLine::kColumnNames) {
    if (!header.empty()) header += ',';
    header += name;
  }
  return header;
}

std::string FormatOutputLine(std::string_view line, OutputFormat format) {
  if (format == OutputFormat::kText) return std::string(line);
  const auto columns = SplitReportLine(line);
  std::string out = format == OutputFormat::kJsonLines ? "{" : "";
  for (std::size_t i = 0; i < ReportLine::kColumnCount; ++i) {
    const std::optional<std::string> number = columns ? NumberLiteral((*columns)[i]) : std::nullopt;
    if (format == OutputFormat::kCsv) {
      if (i > 0) out += ',';
      if (number) out += *number;
    } else {
      if (i > 0) out += ',';
      out += '"' + FieldName(ReportLine::kColumnNames[i]) + "\":";
      out += number ? *number : "null";
    }
  }
  if (format == OutputFormat::kJsonLines) out += '}';
  return out;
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
  buffer_ = FormatOutputLine(line, format_);
  return Write(buffer_);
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
