// StepNumber: the interval statistics step for one number, and the pieces
// of it that the fast path of PD shares.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "number/Decimal.h"
#include "number/Number.h"
#include "number/NumberLimits.h"
#include "report/IntervalTexts.h"
#include "report/ReportLine.h"
#include "scan/PassOutput.h"
#include "scan/ScanState.h"

namespace velk {

enum class StepOutcome {
  kDone,         // the step ran to its end
  kAbandoned,    // a numeric failure ended it; what was done before stays
  kWriteFailed,  // the report line could not be written; nothing changed
};

struct StepResult {
  StepOutcome outcome = StepOutcome::kDone;
  WriteFailure write;  // with kWriteFailed: what failed

  friend bool operator==(StepResult result, StepOutcome outcome) {
    return result.outcome == outcome;
  }
};

// How the step asks whether a number is prime. kWords: IsPrimeTrial and
// IsPrimeProbable, machine integers where they give the same answers.
// kText: the tests as written, for every number: IsPrimeTrialPlain below
// 10^12 (an exact decimal division by every integer in turn),
// IsPrimeProbableText from 10^12 (every power on hexadecimal text, odd and
// even numbers alike); its report lines take their values in the number
// model's kinds (IntervalTextsPlain). Both give the same answers and bytes;
// kText is very slow.
enum class StepPrimality { kWords, kText };

// The literal step for the counter's value. A NumericError inside it is
// caught here: the number is abandoned (the fast loop does the same for the
// steps it stands in for).
StepResult StepNumber(ScanState& state, PassOutput& out, double value,
                      StepPrimality primality = StepPrimality::kWords);

// The decimal of the counter: exact for an integral value, else AsDecimal.
Decimal CounterDecimal(double value);

// At a perfect square n (the counter's decimal): closes the interval
// when it is longer than 0 (line, file, sink, StatusTail), then opens the
// next one. Throws NumericError like the literal step; returns kWriteFailed
// with nothing changed when the line could not be written. kText makes the
// texts with IntervalTextsPlain, kWords with IntervalTexts.
StepResult CloseInterval(ScanState& state, PassOutput& out, double value, Decimal n,
                         StepPrimality primality = StepPrimality::kWords);

// CloseInterval of a non-empty interval whose texts were already made by
// IntervalTexts (with its figures) from the state's LastSquare and
// PrimeCount: the same file,
// sink, StatusTail and state, and the same kWriteFailed.
StepResult CloseIntervalWith(ScanState& state, PassOutput& out, double value, std::string_view line,
                             std::string_view status, const ReportDoubles& figures);

}  // namespace velk
