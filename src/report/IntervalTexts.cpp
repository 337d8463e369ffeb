#include "report/IntervalTexts.h"

#include <cassert>
#include <cstdint>
#include <optional>
#include <string>

#include "number/Decimal.h"
#include "number/Number.h"
#include "report/IntervalFigures.h"
#include "report/ReportLine.h"

namespace velk {

ReportValues IntervalValuesPlain(Number lastSquare, Number primeCount, Number n, Number length) {
  Number logCount;
  if (n == Number::Int16(1)) {
    logCount = Number::Int16(0);
  } else if (n == Number::Int16(4)) {
    logCount = Number::Int16(1);
  } else {
    const Number upper = n / Number::Double(NaturalLog(n));
    const Number lower = lastSquare / Number::Double(NaturalLog(lastSquare));
    logCount = Floor(upper - lower);
  }
  const Number hundred = Number::Int16(100);
  const Number primeRatio = hundred * (primeCount / length);
  const Number logRatio = hundred * (logCount / length);
  const Number difference = primeCount - logCount;
  return ReportValues{n, length, primeCount, primeRatio, logCount, logRatio, difference};
}

Number PrimeCountNumber(std::uint64_t count) {
  if (count <= 32767) return Number::Int16(static_cast<std::int16_t>(count));
  if (count <= 2147483647) return Number::Int32(static_cast<std::int32_t>(count));
  return Number::Double(static_cast<double>(count));
}

std::string IntervalLine(std::uint64_t opened, std::uint64_t square, std::uint64_t primes) {
  // As CloseInterval sees them: the first interval opens at the decimal 0
  // and takes its length in decimals, the others at the double of a square.
  const Number n = Number::Dec(Decimal::FromInt(static_cast<std::int64_t>(square)));
  const Number lastSquare =
      opened == 0 ? Number::Dec(Decimal()) : Number::Double(static_cast<double>(opened));
  const Number count = PrimeCountNumber(primes);
  if (const auto figures =
          IntervalFigures(lastSquare, count, static_cast<double>(square), n.DecimalValue())) {
    std::string line;
    line.reserve(ReportLine::kMaxLength);
    AppendReportLine(*figures, line);
    return line;
  }
  const Number length =
      opened == 0 ? n - lastSquare : Number::Double(static_cast<double>(square)) - lastSquare;
  return FormatReportLine(IntervalValuesPlain(lastSquare, count, n, length));
}

std::string IntervalStatus(std::uint64_t opened, std::uint64_t square) {
  // The status text holds no prime count: any count gives the same one.
  std::string line;
  std::string status;
  const Number lastSquare =
      opened == 0 ? Number::Dec(Decimal()) : Number::Double(static_cast<double>(opened));
  IntervalTexts(lastSquare, Number::Int16(0), static_cast<double>(square),
                Decimal::FromInt(static_cast<std::int64_t>(square)), line, status);
  return status;
}

bool IntervalTexts(Number lastSquare, Number primeCount, double value, Decimal nd,
                   std::string& line, std::string& status, ReportDoubles& figures) {
  if (const auto decided = IntervalFigures(lastSquare, primeCount, value, nd)) {
    AppendReportTexts(*decided, line, status);
    figures = ReportDoublesOf(*decided);
    return true;
  }
  return IntervalTextsPlain(lastSquare, primeCount, value, nd, line, status, figures);
}

bool IntervalTextsPlain(Number lastSquare, Number primeCount, double value, Decimal nd,
                        std::string& line, std::string& status, ReportDoubles& figures) {
  const std::size_t from = line.size();
  if (!IntervalTextsPlain(lastSquare, primeCount, value, nd, line, status)) return false;
  // Every line the literal arithmetic makes reads back.
  const std::optional<ReportDoubles> read = ParseReportLine(std::string_view(line).substr(from));
  assert(read);
  figures = read.value_or(ReportDoubles{});
  return true;
}

bool IntervalTexts(Number lastSquare, Number primeCount, double value, Decimal nd,
                   std::string& line, std::string& status) {
  if (const auto figures = IntervalFigures(lastSquare, primeCount, value, nd)) {
    AppendReportTexts(*figures, line, status);
    return true;
  }
  return IntervalTextsPlain(lastSquare, primeCount, value, nd, line, status);
}

bool IntervalTextsPlain(Number lastSquare, Number primeCount, double value, Decimal nd,
                        std::string& line, std::string& status) {
  const Number n = Number::Dec(nd);
  // In the first interval LastSquare is the decimal 0; the counter then
  // enters as its exact decimal.
  const Number length =
      lastSquare.IsDecimal() ? n - lastSquare : Number::Double(value) - lastSquare;
  if (!(length > Number::Int16(0))) return false;
  const ReportValues values = IntervalValuesPlain(lastSquare, primeCount, n, length);
  AppendReportLine(values, line);
  AppendStatusText(lastSquare, n, length, status);
  return true;
}

}  // namespace velk
