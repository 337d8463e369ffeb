#include "scan/FastLoop.h"

#include <algorithm>
#include <cassert>

#include "number/Decimal.h"
#include "number/NumberLimits.h"
#include "number/NumericError.h"
#include "number/SquareSteps.h"
#include "report/IntervalTexts.h"
#include "scan/AfterStep.h"
#include "scan/IntervalLines.h"
#include "scan/PassRange.h"

namespace velk {

LoopControl FastLoop::Run(std::uint64_t first, std::uint64_t last) {
  count_ = static_cast<std::uint64_t>(AsDouble(state_.PrimeCount));
  assert(first >= 2 && last < kExactIntegerLimit);
  root_ = RootAtOrAbove(first);  // square_ = smallest square >= first
  square_ = root_ * root_;
  intervalStart_ = SquareAtOrBelow(first - 1) + 1;  // first may be the number after a square

  const std::uint64_t kExactEnd = kProbableFrom - 1;
  std::uint64_t c = first;
  if (ahead_ != nullptr) {
    if (RunAhead(c, last) == LoopControl::kEnd) return LoopControl::kEnd;
    if (c <= last) {
      // No worker is left (too little memory for them): their memory goes
      // back first, then the calling thread decides the rest itself, as a
      // pass on one thread would.
      ahead_->Stop();
      alone_.emplace(c, last, threads_.seed);
      verdicts_ = &*alone_;
    }
  }
  if (c <= kExactEnd) {
    const std::uint64_t top = std::min(last, kExactEnd);
    if (RunExact(c, top) == LoopControl::kEnd) return LoopControl::kEnd;
    c = top + 1;
  }
  if (c <= last) {
    if (RunProbable(c, last) == LoopControl::kEnd) return LoopControl::kEnd;
  }
  StoreCount();
  return LoopControl::kGoOn;
}

void FastLoop::StoreCount() {
  state_.PrimeCount = PrimeCountNumber(count_);
}

// A completed step: the sink repaints at its next report.
void FastLoop::Complete() {
  out_.Repaint();
}

// After the step of `c` (the last one of a run): the pass's after-step
// sequence, the prime count kept in count_ stored before a stop.
LoopControl FastLoop::AfterStep(std::uint64_t c) {
  return AfterStepOf(state_, out_, static_cast<double>(c), end_, [this] { StoreCount(); });
}

// A write failed at the step of c: the pass ends as WriteFailedAt rewinds it.
PassResult FastLoop::WriteFailed(std::uint64_t c, WriteFailure failure) {
  StoreCount();
  return WriteFailedAt(state_, out_, static_cast<double>(c), failure);
}

// The square c closes its interval; kWriteFailed leaves the state untouched.
StepResult FastLoop::AtSquare(std::uint64_t c, AfterSquare after, std::string_view note) {
  StoreCount();
  StepResult result;
  if (!note.empty()) {
    const IntervalNote parts = ReadIntervalNote(note);
    result = CloseIntervalWith(state_, out_, static_cast<double>(c), parts.line, parts.status,
                               parts.figures);
  } else {
    try {
      result = CloseInterval(state_, out_, static_cast<double>(c),
                             Decimal::FromInt(static_cast<std::int64_t>(c)));
    } catch (const NumericError&) {
      result.outcome = StepOutcome::kAbandoned;
    }
  }
  if (result.outcome == StepOutcome::kDone) {
    count_ = 0;
    if (after == AfterSquare::kComplete) Complete();
  }
  intervalStart_ = c + 1;
  ++root_;
  square_ = root_ * root_;
  return result;
}

// The number after a square opens the interval at that square.
void FastLoop::AtIntervalStart(std::uint64_t c) {
  state_.LastSquare = Number::Double(static_cast<double>(c - 1));
  count_ = 0;
}

// Counts c when prime.
void FastLoop::CountVerdict(std::uint64_t c) {
  if (verdicts_->IsPrime(c) == PrimeVerdicts::Verdict::kPrime) ++count_;
}

// The numbers c..runEnd as one step of the source's count: each of them
// counts as a yield, as its own step would.
LoopControl FastLoop::StepRun(std::uint64_t c, std::uint64_t runEnd) {
  count_ += verdicts_->CountRun(c, runEnd);
  out_.SetCurrent(static_cast<double>(runEnd), state_.StatusTail, state_.StatusVersion);
  Complete();
  out_.SkipYields(static_cast<int>(runEnd - c));
  return AfterStep(runEnd);
}

// Below 10^12: every verdict is exact and the step never yields inside, so
// the numbers between two events are a run counted in one go.
LoopControl FastLoop::RunExact(std::uint64_t c, std::uint64_t top) {
  while (c <= top) {
    const std::uint64_t event = intervalStart_ >= c ? std::min(square_, intervalStart_) : square_;
    if (c == event) {
      out_.SetCurrent(static_cast<double>(c), state_.StatusTail, state_.StatusVersion);
      if (c == square_) {
        const StepResult result = AtSquare(c, AfterSquare::kComplete);
        if (result.outcome == StepOutcome::kWriteFailed)
          return EndPass(end_, WriteFailed(c, result.write));
      } else {
        AtIntervalStart(c);
        CountVerdict(c);
        Complete();
      }
      if (AfterStep(c) == LoopControl::kEnd) return LoopControl::kEnd;
      ++c;
      continue;
    }
    // A run of plain numbers up to the next event, the range's end or the
    // next real yield, whichever comes first.
    std::uint64_t runEnd = std::min(event - 1, top);
    const auto left = static_cast<std::uint64_t>(out_.YieldsLeft());
    runEnd = std::min(runEnd, c + left - 1);
    if (StepRun(c, runEnd) == LoopControl::kEnd) return LoopControl::kEnd;
    c = runEnd + 1;
  }
  return LoopControl::kGoOn;
}

// From 10^12 on one thread: the numbers between two events and two real
// yields are a run too, which the source decides in one call (from the
// exact sieve, or survivor by survivor by the randomised test on a short
// range, as a worker does its block). The test does not yield inside:
// every number of a run counts as one yield, as a step of its own would.
LoopControl FastLoop::RunProbable(std::uint64_t c, std::uint64_t last) {
  if (FlushPending(state_, out_, end_) == LoopControl::kEnd) return LoopControl::kEnd;
  while (c <= last) {
    if (c == square_ || c == intervalStart_) {
      out_.SetCurrent(static_cast<double>(c), state_.StatusTail, state_.StatusVersion);
      if (c == square_) {
        const StepResult result = AtSquare(c, AfterSquare::kAskVerdict);
        if (result.outcome == StepOutcome::kWriteFailed)
          return EndPass(end_, WriteFailed(c, result.write));
        // The literal step asks about the square too; the answer is no.
        if (result.outcome == StepOutcome::kDone) {
          CountVerdict(c);
          Complete();
        }
      } else {
        AtIntervalStart(c);
        CountVerdict(c);
        Complete();
      }
      if (AfterStep(c) == LoopControl::kEnd) return LoopControl::kEnd;
      ++c;
      continue;
    }
    const auto left = static_cast<std::uint64_t>(out_.YieldsLeft());
    const std::uint64_t runEnd = std::min({square_ - 1, last, c + left - 1});
    if (StepRun(c, runEnd) == LoopControl::kEnd) return LoopControl::kEnd;
    c = runEnd + 1;
  }
  return LoopControl::kGoOn;
}

// With verdicts decided ahead on worker threads the steps make no yields
// of their own, so from 10^12 too the numbers between two events are a
// run, here one segment. While the next segment is not decided the sink
// keeps getting its reports; a stop seen then takes effect after the last
// number stepped, c - 1.
// Returns with c past `last`, or at the first number no worker is left to
// decide.
LoopControl FastLoop::RunAhead(std::uint64_t& c, std::uint64_t last) {
  // The pending lines go to the file before the sink is reported to; a failed
  // write ends the wait and the pass.
  std::optional<WriteFailure> failed;
  const auto keepWaiting = [this, &failed] {
    if (const WriteFailure failure = FlushLines(state_)) {
      failed = failure;
      return false;
    }
    out_.SkipYields(out_.YieldsLeft() - 1);
    out_.Yield();  // reaches the sink's report
    return !out_.StopRequested();
  };
  VerdictSegment s;
  while (c <= last) {
    if (!ahead_->Next(&s, keepWaiting)) {
      if (failed) return EndPass(end_, WriteFailed(c, *failed));
      if (ahead_->Alone()) return LoopControl::kGoOn;
      StoreCount();
      return EndPass(end_, StoppedAt(state_, out_, static_cast<double>(c - 1)));
    }
    // Squares and the numbers after them are segments of their own.
    if (c == square_) {
      out_.SetCurrent(static_cast<double>(c), state_.StatusTail, state_.StatusVersion);
      const bool probable = c >= kProbableFrom;
      const StepResult result = AtSquare(
          c, probable ? AfterSquare::kAskVerdict : AfterSquare::kComplete, ahead_->Note(s));
      if (result.outcome == StepOutcome::kWriteFailed)
        return EndPass(end_, WriteFailed(c, result.write));
      if (probable && result.outcome == StepOutcome::kDone) {
        count_ += s.primes;
        Complete();
      }
    } else if (c == intervalStart_) {
      out_.SetCurrent(static_cast<double>(c), state_.StatusTail, state_.StatusVersion);
      AtIntervalStart(c);
      count_ += s.primes;
      Complete();
    } else {
      count_ += s.primes;
      out_.SetCurrent(static_cast<double>(s.last), state_.StatusTail, state_.StatusVersion);
      Complete();
      const auto left = static_cast<std::uint64_t>(out_.YieldsLeft());
      out_.SkipYields(static_cast<int>(std::min(s.last - c, left - 1)));
    }
    if (AfterStep(s.last) == LoopControl::kEnd) return LoopControl::kEnd;
    c = s.last + 1;
  }
  return LoopControl::kGoOn;
}

}  // namespace velk
