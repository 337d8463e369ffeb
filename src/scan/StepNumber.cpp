#include "scan/StepNumber.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <string>

#include "number/IsPrimeTrial.h"
#include "number/NumberLimits.h"
#include "number/NumberText.h"
#include "number/NumericError.h"
#include "number/Quotient.h"
#include "number/SquareSteps.h"
#include "primality/IsPrimeProbable.h"
#include "report/IntervalTexts.h"
#include "report/ReportLine.h"
#include "scan/PassResult.h"

namespace velk {
namespace {

constexpr double kExactLimit = 9223372036854775808.0;  // 2^63

// The square test. The root is taken as the literal step takes it (and so
// fails the same way for a negative n); an integral n is a square exactly
// when it is the square of an integer, since the 15-digit rounding of the
// root would pass the neighbours of large squares.
bool IsPerfectSquare(Decimal n) {
  const double root = SquareRoot(Number::Dec(n));
  std::int64_t whole = 0;
  if (n.TryToInt64(&whole)) {
    const auto u = static_cast<std::uint64_t>(whole);  // not negative: the root succeeded
    return IsSquare(u);
  }
  return FracPart(Number::Double(root), Number::Int16(1)).IsZero();
}

}  // namespace

Decimal CounterDecimal(double value) {
  if (std::floor(value) == value && std::fabs(value) < kExactLimit) {
    return Decimal::FromInt(static_cast<std::int64_t>(value));
  }
  return AsDecimal(Number::Double(value));
}

StepResult CloseInterval(ScanState& state, PassOutput& out, double value, Decimal nd,
                         StepPrimality primality) {
  // One pair of buffers for every line of the thread: no allocation per line.
  thread_local std::string line;
  thread_local std::string status;
  ReportDoubles figures;
  line.clear();
  line.reserve(ReportLine::kMaxLength);
  status.clear();
  const bool closed =
      primality == StepPrimality::kText
          ? IntervalTextsPlain(state.LastSquare, state.PrimeCount, value, nd, line, status, figures)
          : IntervalTexts(state.LastSquare, state.PrimeCount, value, nd, line, status, figures);
  if (!closed) {
    state.LastSquare = Number::Double(value);
    state.PrimeCount = Number::Int16(0);
    return StepResult{};
  }
  return CloseIntervalWith(state, out, value, line, status, figures);
}

StepResult CloseIntervalWith(ScanState& state, PassOutput& out, double value,
                             std::string_view lineText, std::string_view status,
                             const ReportDoubles& figures) {
  if (state.SaveToFile && state.Start != StartKind::kListOnly) {
    // A write that fails leaves everything as it was (the driver rewinds
    // to the batch's first line), so the line is written when the number
    // is stepped again.
    if (!state.FileNo.IsOpen()) return StepResult{StepOutcome::kWriteFailed, {EBADF, false}};
    if (state.FileNo.PendingBytes() == 0) {
      UnwrittenBatch& batch = state.Unwritten;
      batch.active = true;
      batch.value = value;
      batch.lastSquare = state.LastSquare;
      batch.primeCount = state.PrimeCount;
      batch.statusTail = state.StatusTail;
      batch.statusVersion = state.StatusVersion;
      batch.linesMade = out.LinesMade();
    }
    state.FileNo.Append(lineText);
    // From 10^12 a line goes out at once: there a number can take long
    // (the text route's powers), and a kill should find the lines before it.
    if (value >= kProbableFrom || state.FileNo.PendingBytes() >= ResultsFile::kBatchBytes) {
      if (const WriteFailure failure = FlushLines(state)) {
        return StepResult{StepOutcome::kWriteFailed, failure};
      }
    }
  }
  out.AddLine(lineText, figures);
  state.StatusTail.assign(status);
  ++state.StatusVersion;
  state.LastSquare = Number::Double(value);
  state.PrimeCount = Number::Int16(0);
  return StepResult{};
}

StepResult StepNumber(ScanState& state, PassOutput& out, double value, StepPrimality primality) {
  const bool text = primality == StepPrimality::kText;
  try {
    const Decimal nd = CounterDecimal(value);
    if (IsPerfectSquare(nd)) {
      const StepResult closed = CloseInterval(state, out, value, nd, primality);
      if (closed.outcome == StepOutcome::kWriteFailed) return closed;
    } else if (IsPerfectSquare(nd - Decimal::FromInt(1))) {
      state.LastSquare = Number::Double(value) - Number::Int16(1);
      state.PrimeCount = Number::Int16(0);
    }
    bool prime = false;
    if (value < kProbableFrom) {
      prime = text ? IsPrimeTrialPlain(Number::Double(value)) : IsPrimeTrial(Number::Double(value));
    } else {
      const Number n = std::floor(value) == value ? Number::Dec(nd) : Number::Double(value);
      prime = text ? IsPrimeProbableText(n) : IsPrimeProbable(n);
    }
    if (prime) state.PrimeCount = state.PrimeCount + Number::Int16(1);
    out.Repaint();
    return StepResult{};
  } catch (const NumericError&) {
    return StepResult{StepOutcome::kAbandoned, {}};
  }
}

}  // namespace velk
