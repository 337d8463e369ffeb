// IntervalTexts: the report line and status text of a closed interval,
// from the line's values in the number model's kinds (the literal
// arithmetic) or from IntervalFigures where they are decided: the same
// bytes. No state, no window: the step, the fast loop's workers and
// --resume's check of a file make a line the same way.
#pragma once

#include <cstdint>
#include <string>

#include "number/Decimal.h"
#include "number/Number.h"
#include "report/ReportLine.h"

namespace velk {

// The report line's values of the interval from lastSquare to n (length
// n minus lastSquare, greater than 0), in the kinds of the literal step:
// the literal arithmetic, the reference of IntervalFigures. Throws
// NumericError like the literal step (ln 0 while lastSquare is 0).
ReportValues IntervalValuesPlain(Number lastSquare, Number primeCount, Number n, Number length);

// PrimeCount as the Number that the literal step's +1 builds after
// `count` primes: 16-bit, then 32-bit, then a double.
Number PrimeCountNumber(std::uint64_t count);

// The report line the literal step writes for the interval that `opened`
// at a square (0: the pass's first interval, from 1 or 2-4) and closes at
// the square `square` with `primes` primes in it, built as the step builds
// it (the same kinds, the same formatter). Throws NumericError where the
// step would abandon the square. Built from IntervalFigures where they are
// decided.
std::string IntervalLine(std::uint64_t opened, std::uint64_t square, std::uint64_t primes);
// The status text (StatusTail) the pass shows once that interval is
// closed, made by the step's own IntervalTexts, so that a resumed run shows
// what the undisturbed one shows. Throws NumericError as IntervalLine does.
std::string IntervalStatus(std::uint64_t opened, std::uint64_t square);

// The texts of closing the interval opened at lastSquare, with primeCount
// primes, at the square n (the counter's value and its decimal): appends
// the report line to `line` and the status text (StatusTail) to `status`.
// False, with nothing appended, when the interval is empty (its length not
// above 0). Throws NumericError like the literal step. Touches no state, so
// a worker can make the texts of the intervals inside its block. The texts
// of IntervalFigures where they are decided (no decimal arithmetic, no
// allocation), else those of IntervalTextsPlain: the same bytes.
bool IntervalTexts(Number lastSquare, Number primeCount, double value, Decimal n, std::string& line,
                   std::string& status);
// The same texts from IntervalValuesPlain: the literal way, the reference.
bool IntervalTextsPlain(Number lastSquare, Number primeCount, double value, Decimal n,
                        std::string& line, std::string& status);
// The same two, and the line's columns as numbers in `figures` (what
// ParseReportLine reads back from the line): from the figures where they
// are decided (ReportDoublesOf), else the line as the literal arithmetic
// made it, read back.
bool IntervalTexts(Number lastSquare, Number primeCount, double value, Decimal n, std::string& line,
                   std::string& status, ReportDoubles& figures);
bool IntervalTextsPlain(Number lastSquare, Number primeCount, double value, Decimal n,
                        std::string& line, std::string& status, ReportDoubles& figures);

}  // namespace velk
