#include "scan/PD.h"

#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "primality/IsPrimeProbable.h"
#include "number/NumberText.h"
#include "number/NumericError.h"
#include "primality/PrimeSieve.h"
#include "number/Quotient.h"
#include "scan/FileExists.h"
#include "scan/ListCut.h"
#include "scan/StepNumber.h"

namespace velk {
namespace {

// Below 2^16, and so well below the square root of every number from 10^12.
constexpr std::uint64_t kStrikeLimit = 65536;

PassResult Refused(std::string message) {
  return PassResult{PassResult::End::kRefused, std::move(message)};
}

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

// Marks the pass as running for as long as PD is on the stack.
class RunningGuard {
 public:
  explicit RunningGuard(ScanState& state) : state_(state) { state_.PassRunning = true; }
  ~RunningGuard() { state_.PassRunning = false; }
  RunningGuard(const RunningGuard&) = delete;
  RunningGuard& operator=(const RunningGuard&) = delete;

 private:
  ScanState& state_;
};

// The name of the results file, or a refusal when the text as typed would
// put it anywhere but in the results folder.
std::optional<std::string> ResultsName(const std::string& fromText, std::string* refusal) {
  if (fromText.find('/') != std::string::npos || fromText.find('\0') != std::string::npos ||
      fromText == "." || fromText == "..") {
    *refusal = "The first number " + Quoted(fromText) +
               " cannot be used in the name of the results file: it must not hold \"/\" or a "
               "NUL character, nor be \".\" or \"..\".";
    return std::nullopt;
  }
  std::string name = "PSQP-" + fromText + ".txt";
  if (name.size() > NAME_MAX) {
    *refusal = "The first number " + Quoted(fromText) + " makes the name of the results file " +
               "longer than " + std::to_string(NAME_MAX) + " bytes.";
    return std::nullopt;
  }
  return name;
}

PassResult WriteFailed(ScanState& state, double value) {
  // As if paused just before the failed number: a resume steps it again and
  // so writes the line first.
  state.ResumeAt = Number::Double(value - 1);
  state.StopRequested = true;
  std::string message = "Could not write to the results file " + state.FileNo.Path() + ": " +
                        std::strerror(state.LastWriteError) +
                        ". The run is paused; the unwritten line is written first on resume.";
  return PassResult{PassResult::End::kWriteFailed, std::move(message)};
}

PassResult Stopped(ScanState& state, double value) {
  state.ResumeAt = Number::Double(value);
  return PassResult{PassResult::End::kStopped, {}};
}

PassResult Finished(ScanState& state) {
  state.FileNo.Close();
  return PassResult{PassResult::End::kFinished, {}};
}

// The literal loop over [counter, end]. nullopt: reached the end.
std::optional<PassResult> RunPlain(ScanState& state, ScanWindow& window, double& counter,
                                   double end) {
  for (; counter <= end; counter += 1) {
    window.SetCurrent(counter, state.StatusTail, state.StatusVersion);
    if (StepNumber(state, window, counter) == StepOutcome::kWriteFailed) {
      return WriteFailed(state, counter);
    }
    window.Yield();
    if (state.StopRequested) return Stopped(state, counter);
    ApplyListCut(window);
  }
  return std::nullopt;
}

// Negative counters change nothing (the square test's root fails at once),
// so they are passed in runs up to the next real yield. nullopt: the
// negatives up to `end` are done.
std::optional<PassResult> RunNegatives(ScanState& state, ScanWindow& window, double& counter,
                                       double end) {
  const double last = std::min(end, -1.0);
  while (counter <= last) {
    const double runEnd = std::min(last, counter + window.YieldsLeft() - 1);
    window.SetCurrent(runEnd, state.StatusTail, state.StatusVersion);
    window.SkipYields(static_cast<int>(runEnd - counter));
    window.Yield();
    if (state.StopRequested) return Stopped(state, runEnd);
    counter = runEnd + 1;
  }
  return std::nullopt;
}

// PrimeCount as the Number that the literal step's +1 would have built.
Number CountNumber(std::uint64_t count) {
  if (count <= 32767) return Number::Int16(static_cast<std::int16_t>(count));
  if (count <= 2147483647) return Number::Int32(static_cast<std::int32_t>(count));
  return Number::Double(static_cast<double>(count));
}

// The fast loop over the integers [first, last], first >= 2, last below
// 2^53. Squares are tracked as integers, primality comes from the sieve
// (below 10^12) or from the sieve's survivors and the randomised test, and
// the report line is built by the literal step's code.
class FastLoop {
 public:
  FastLoop(ScanState& state, ScanWindow& window) : state_(state), window_(window) {}

  std::optional<PassResult> Run(std::uint64_t first, std::uint64_t last) {
    count_ = static_cast<std::uint64_t>(AsDouble(state_.PrimeCount));
    root_ = IntegerSqrt(first);
    if (root_ * root_ < first) ++root_;  // square_ = smallest square >= first
    square_ = root_ * root_;
    const std::uint64_t below = IntegerSqrt(first - 1);
    reset_ = below * below + 1;  // first may be the number after a square
    selectPending_ = true;

    std::optional<PassResult> result;
    const auto kTrialEnd = static_cast<std::uint64_t>(kProbableFrom) - 1;
    std::uint64_t c = first;
    if (c <= kTrialEnd) {
      const std::uint64_t top = std::min(last, kTrialEnd);
      PrimeSieve sieve(c, top);
      result = RunSieved(sieve, c, top);
      if (result) return result;
      c = top + 1;
    }
    if (c <= last) {
      PrimeSieve survivors(c, last, kStrikeLimit);
      result = RunProbable(survivors, c, last);
      if (result) return result;
    }
    Sync();
    return std::nullopt;
  }

 private:
  void Sync() { state_.PrimeCount = CountNumber(count_); }

  void Select() {
    const int count = window_.ListCount();
    if (count > 1) {
      window_.SetLineSelected(count - 2, false);
      window_.SetLineSelected(count - 1, true);
    }
    selectPending_ = false;
  }

  // A completed step: select the newest line (only when the list changed:
  // selecting again is idempotent) and mark the window for painting.
  void Complete() {
    if (selectPending_) Select();
    window_.Repaint();
  }

  // After the step of `c` (the last one of a run): yield, stop, list cut.
  std::optional<PassResult> AfterStep(std::uint64_t c) {
    window_.Yield();
    if (state_.StopRequested) {
      Sync();
      return Stopped(state_, static_cast<double>(c));
    }
    if (window_.ListCount() > kListLimit) {
      ApplyListCut(window_);
      selectPending_ = true;
    }
    return std::nullopt;
  }

  // The square c closes its interval; kWriteFailed leaves the state untouched.
  // complete: also finish the step (a square from 4 up is not prime).
  StepOutcome AtSquare(std::uint64_t c, bool complete = true) {
    Sync();
    StepOutcome outcome;
    try {
      outcome = CloseInterval(state_, window_, static_cast<double>(c),
                              Decimal::FromInt(static_cast<std::int64_t>(c)));
    } catch (const NumericError&) {
      outcome = StepOutcome::kAbandoned;
    }
    if (outcome == StepOutcome::kDone) {
      count_ = 0;
      selectPending_ = true;
      if (complete) Complete();
    }
    reset_ = c + 1;
    ++root_;
    square_ = root_ * root_;
    return outcome;
  }

  void AtReset(std::uint64_t c) {
    state_.LastSquare = Number::Double(static_cast<double>(c - 1));
    count_ = 0;
  }

  std::optional<PassResult> RunSieved(PrimeSieve& sieve, std::uint64_t c, std::uint64_t top) {
    while (c <= top) {
      const std::uint64_t event = reset_ >= c ? std::min(square_, reset_) : square_;
      if (c == event) {
        window_.SetCurrent(static_cast<double>(c), state_.StatusTail, state_.StatusVersion);
        if (c == square_) {
          if (AtSquare(c) == StepOutcome::kWriteFailed) {
            Sync();
            return WriteFailed(state_, static_cast<double>(c));
          }
        } else {
          AtReset(c);
          if (sieve.IsPrime(c)) ++count_;
          Complete();
        }
        if (auto r = AfterStep(c)) return r;
        ++c;
        continue;
      }
      // A run of plain numbers up to the next event, the range's end or the
      // next real yield, whichever comes first.
      std::uint64_t runEnd = std::min(event - 1, top);
      const auto left = static_cast<std::uint64_t>(window_.YieldsLeft());
      runEnd = std::min(runEnd, c + left - 1);
      count_ += sieve.CountPrimes(c, runEnd);
      window_.SetCurrent(static_cast<double>(runEnd), state_.StatusTail, state_.StatusVersion);
      Complete();
      window_.SkipYields(static_cast<int>(runEnd - c));
      if (auto r = AfterStep(runEnd)) return r;
      c = runEnd + 1;
    }
    return std::nullopt;
  }

  // Asks the randomised test about c and counts it when prime. False when
  // the test gave up: the literal step ends there, before its selection and
  // repaint.
  bool CountIfProbablePrime(std::uint64_t c) {
    try {
      if (IsPrimeProbable(Number::Dec(Decimal::FromInt(static_cast<std::int64_t>(c))),
                          window_.AsYieldHook())) {
        ++count_;
      }
      return true;
    } catch (const NumericError&) {
      return false;
    }
  }

  // From 10^12 the randomised test yields inside the step, so every number
  // is a step of its own.
  std::optional<PassResult> RunProbable(PrimeSieve& survivors, std::uint64_t c,
                                        std::uint64_t last) {
    for (; c <= last; ++c) {
      window_.SetCurrent(static_cast<double>(c), state_.StatusTail, state_.StatusVersion);
      if (c == square_) {
        const StepOutcome outcome = AtSquare(c, false);
        if (outcome == StepOutcome::kWriteFailed) {
          Sync();
          return WriteFailed(state_, static_cast<double>(c));
        }
        // The literal step asks the randomised test about the square too;
        // it says no, but it may also give up, and then the step ends there.
        if (outcome == StepOutcome::kDone && CountIfProbablePrime(c)) Complete();
      } else {
        if (c == reset_) AtReset(c);
        if (!survivors.IsPrime(c) || CountIfProbablePrime(c)) Complete();
      }
      if (auto r = AfterStep(c)) return r;
    }
    return std::nullopt;
  }

  ScanState& state_;
  ScanWindow& window_;
  std::uint64_t count_ = 0;
  std::uint64_t root_ = 0;
  std::uint64_t square_ = 0;  // the next square, root_ * root_
  std::uint64_t reset_ = 0;   // the number after the last square
  bool selectPending_ = true;
};

}  // namespace

PassResult PD(ScanState& state, ScanWindow& window) {
  return PD(state, window, ScanPath::kFast);
}

PassResult PD(ScanState& state, ScanWindow& window, ScanPath path) {
  if (state.PassRunning) return Refused("A pass is already running; it has to stop first.");

  // Every refusal is decided before anything changes, so that a refused
  // start leaves the state, the window and the folder as they were.
  const bool fresh = state.ResumeAt == Number::Int16(0);
  const std::string fromText = window.FromText();
  const std::string toText = window.ToText();
  double start = 0;
  if (fresh) {
    try {
      start = LeadingNumber(fromText);
      if (FracPart(Number::Double(start), Number::Int16(2)).IsZero()) {
        start = AsDouble(Number::Double(start) + Number::Int16(1));
      }
    } catch (const NumericError&) {
      return Refused("The first number " + Quoted(fromText) +
                     " lies beyond the range of numbers that can be scanned.");
    }
  } else {
    start = AsDouble(state.ResumeAt) + 1;
  }
  double end = 0;
  try {
    end = LeadingNumber(toText);
  } catch (const NumericError&) {
    return Refused("The last number " + Quoted(toText) +
                   " lies beyond the range of numbers that can be scanned.");
  }
  if (end >= kCounterLimit) {
    return Refused("The last number " + Quoted(toText) +
                   " must be below 9007199254740992 (2^53): from there on the counter "
                   "cannot advance by 1.");
  }
  if (start <= -kCounterLimit && start <= end) {
    return Refused("The first number " + Quoted(fromText) +
                   " must be above -9007199254740992 (-2^53): below it the counter cannot "
                   "advance by 1.");
  }

  // The results file. A pending stop with saving on marks a resume
  // whose file is still open; after a completed pass it was closed and is
  // opened again for appending, keeping its lines.
  ResultsFile opened;
  bool haveOpened = false;
  if (state.SaveToFile) {
    const bool resumeFile = state.StopRequested;
    if (!resumeFile || !state.FileNo.IsOpen()) {
      std::string path = state.FileNo.Path();
      if (!resumeFile || path.empty()) {
        std::string refusal;
        auto name = ResultsName(fromText, &refusal);
        if (!name) return Refused(refusal);
        path = window.ResultsFolder() + "/" + *name;
      }
      if (!resumeFile && FileExists(path) && ::unlink(path.c_str()) != 0) {
        return Refused("Could not delete the old results file " + path + ": " +
                       std::strerror(errno) + ".");
      }
      const int err = resumeFile ? opened.OpenAppend(path) : opened.Create(path);
      if (err != 0) {
        return Refused(std::string(resumeFile ? "Could not open the results file "
                                              : "Could not create the results file ") +
                       path + ": " + std::strerror(err) + ".");
      }
      haveOpened = true;
    }
  }

  // The pass starts: boxes disabled, start chosen, file taken over.
  window.SetRangeEnabled(false);
  if (fresh) state.LastSquare = Number::Dec(Decimal());
  state.StartValue = Number::Double(start);
  if (!state.SaveToFile || state.StopRequested) state.StopRequested = false;
  if (haveOpened) {
    state.FileNo = std::move(opened);
    if (window.PrintTicked()) window.SetPrintTooltip(state.FileNo.Path());
  }

  RunningGuard running(state);
  double counter = start;
  const bool integral = std::floor(start) == start;
  if (path == ScanPath::kFast && integral) {
    if (auto r = RunNegatives(state, window, counter, end)) return *r;
    // Below 2 the literal step handles 1's and 0's quirks.
    if (auto r = RunPlain(state, window, counter, std::min(end, 1.0))) return *r;
    if (counter <= end) {
      FastLoop loop(state, window);
      const auto first = static_cast<std::uint64_t>(counter);
      const auto last = static_cast<std::uint64_t>(std::floor(end));
      if (auto r = loop.Run(first, last)) return *r;
    }
  } else {
    if (auto r = RunPlain(state, window, counter, end)) return *r;
  }
  return Finished(state);
}

}  // namespace velk
