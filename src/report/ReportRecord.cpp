#include "report/ReportRecord.h"

#include <charconv>
#include <cmath>

#include "number/NumberLimits.h"

namespace velk {
namespace {

bool AllDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Below this every whole number is a double; the scan's counter stays below it.

void AppendUnsigned(std::uint64_t value, std::string& out) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, static_cast<std::size_t>(end - digits));
}

}  // namespace

std::string FieldName(std::size_t column) {
  std::string name;
  for (char c : ReportLine::kColumnNames.at(column)) {
    name += c == ' ' ? '_' : (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return name;
}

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

std::string CsvHeader() {
  std::string header;
  for (std::size_t i = 0; i < ReportLine::kColumnCount; ++i) {
    if (i > 0) header += ',';
    header += FieldName(i);
  }
  return header;
}

std::string CsvRecord(std::string_view line) {
  const auto columns = SplitReportLine(line);
  std::string out;
  for (std::size_t i = 0; i < ReportLine::kColumnCount; ++i) {
    if (i > 0) out += ',';
    if (!columns) continue;
    if (const std::optional<std::string> number = NumberLiteral((*columns)[i])) out += *number;
  }
  return out;
}

std::string JsonRecord(std::string_view line) {
  const auto columns = SplitReportLine(line);
  std::string out = "{";
  for (std::size_t i = 0; i < ReportLine::kColumnCount; ++i) {
    if (i > 0) out += ',';
    out += '"';
    out += FieldName(i);
    out += "\":";
    const std::optional<std::string> number = columns ? NumberLiteral((*columns)[i]) : std::nullopt;
    out += number ? *number : "null";
  }
  out += '}';
  return out;
}

std::optional<SquareTerm> SquareTermOf(const ReportDoubles& f) {
  const double square = f.PerfectSquare;
  if (!(square >= 1 && square < kExactIntegerLimit) || std::floor(square) != square) {
    return std::nullopt;
  }
  const auto n = static_cast<std::uint64_t>(square);
  auto root = static_cast<std::uint64_t>(std::sqrt(square));
  // The double root of a square below 2^53 is exact; the steps only guard.
  while (root * root > n) --root;
  while ((root + 1) * (root + 1) <= n) ++root;
  if (root * root != n) return std::nullopt;
  // The whole interval from (root - 1)^2, and a count of primes.
  if (f.IntervalCount != static_cast<double>(2 * root - 1)) return std::nullopt;
  if (!(f.PrimeCount >= 0) || std::floor(f.PrimeCount) != f.PrimeCount) return std::nullopt;
  return SquareTerm{root - 1, static_cast<std::uint64_t>(f.PrimeCount)};
}

std::optional<std::string> BFileRecord(std::string_view line) {
  const std::optional<ReportDoubles> fields = ParseReportLine(line);
  if (!fields) return std::nullopt;
  return BFileRecord(*fields);
}

std::optional<std::string> BFileRecord(const ReportDoubles& fields) {
  const std::optional<SquareTerm> term = SquareTermOf(fields);
  if (!term) return std::nullopt;
  std::string out;
  AppendUnsigned(term->k, out);
  out += ' ';
  AppendUnsigned(term->primes, out);
  return out;
}

}  // namespace velk
