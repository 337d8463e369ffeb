// ReportRecord: a report line as a record of numbers, for readers that want
// numbers rather than the line's texts. One dialect for every
// machine-readable route: velk-scan's --format csv and jsonl and the
// window's "Export CSV..." give the same field names and the same numbers,
// so that a reader takes either into the same table.
//
// Contract
//  - Field names: the column names in lower case with "_" for the blank
//    (perfect_square, interval_count, prime_count, prime_ratio, log_count,
//    log_ratio, difference), in a CSV header and as JSON keys alike.
//  - Numbers: each column's value as a plain decimal literal that every
//    CSV and JSON reader takes for a number. The digits stand as the line
//    shows them (nothing is rounded); only the ratio pattern's forms
//    change: "40." is 40, ".5" is 0.5, "-.25" is -0.25 and a lone "." (a
//    ratio that rounds to 0) is 0. A double's exponent form stays
//    ("1E+15").
//  - Prime Ratio and Log Ratio are percentages: 100 times Prime Count (Log
//    Count) over Interval Count, with two decimals.
//  - A CSV record is the fields joined by "," without quotes (no name and
//    no number holds a comma, quote or line break) and without a line end:
//    the writer ends every record with LF. A column that holds no number
//    is an empty field (a JSON null), and a text that is no report line
//    gives seven of them, so every row keeps its shape.
//  - A square term is a(k) of OEIS A014085, the primes between k^2 and
//    (k+1)^2: the Prime Count of a line that closes at (k+1)^2 an interval
//    that opened at k^2 (Interval Count 2k + 1). A line that covers less,
//    such as the first line of a pass from 2 ("4 , 4 , 1", which misses the
//    prime 2), or whose square is no whole number's, gives none.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "report/ReportLine.h"

namespace velk {

// The field name of column `column` (0 to 6).
std::string FieldName(std::size_t column);

// A column text of a report line as a number literal; nullopt when the
// column is no number.
std::optional<std::string> NumberLiteral(std::string_view column);

// "perfect_square,interval_count,...,difference".
std::string CsvHeader();
// The record of a report line: "4 , 3 , 2 , 66.67 , 1 , 33.33 , 1" gives
// "4,3,2,66.67,1,33.33,1".
std::string CsvRecord(std::string_view line);
// The report line as one JSON object: {"perfect_square":4,...}.
std::string JsonRecord(std::string_view line);

// a(k) of A014085 from one report line (see the contract).
struct SquareTerm {
  std::uint64_t k = 0;
  std::uint64_t primes = 0;
};
std::optional<SquareTerm> SquareTermOf(const ReportDoubles& fields);
// The b-file line "k a(k)" of a report line; nullopt when it gives no term.
std::optional<std::string> BFileRecord(std::string_view line);
// The same from the line's figures.
std::optional<std::string> BFileRecord(const ReportDoubles& fields);

}  // namespace velk
