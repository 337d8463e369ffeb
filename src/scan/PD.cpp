#include "scan/PD.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <system_error>

#include "number/NumberLimits.h"
#include "number/NumericError.h"
#include "primality/ParallelVerdicts.h"
#include "primality/SievedVerdicts.h"
#include "scan/AfterStep.h"
#include "scan/FastLoop.h"
#include "scan/IntervalLines.h"
#include "scan/PassOutput.h"
#include "scan/PassRange.h"
#include "scan/ShownText.h"
#include "scan/StepNumber.h"

namespace velk {
namespace {

PassResult Refused(std::string message, int error = 0) {
  return PassResult{PassResult::End::kRefused, std::move(message), error};
}

// The results file could not be made: when its folder may not be written,
// says so plainly (the window's folder is the program's, which an
// installation for all users does not let it write), and error tells the
// front ends to say what to do instead.
Failure FolderFailure(std::string message, const std::string& folder) {
  if (::access(folder.c_str(), W_OK) != 0 && FolderNotWritable(errno)) {
    const int error = errno;
    message += " The folder " + ShownText(folder) + " is not writable.";
    return Failure{std::move(message), error};
  }
  return Failure{std::move(message)};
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

// The results file this pass takes over: nullopt when it opens none
// (saving off, or a start that is not fresh); a Failure refuses the start.
Result<std::optional<ResultsFile>> OpenResultsFile(const ScanState& state, StartKind kind,
                                                   const PassRequest& request) {
  if (!request.save || kind != StartKind::kFresh) return std::optional<ResultsFile>();
  const Result<std::string> path = ResultsFilePath(request.folder, request.fromText);
  if (!path) return path.failure();
  ResultsFile file;
  const Result<> made = file.CreateFresh(*path, state.FileNo, request.onEarlierFile);
  if (!made) {
    const Failure& failure = made.failure();
    if (failure.error != 0) return failure;
    return FolderFailure(failure.reason, request.folder);
  }
  return std::optional<ResultsFile>(std::move(file));
}

// The literal loop over [counter, end]. kGoOn: reached the end; kEnd: the
// pass ended early, as `ended` says.
LoopControl RunPlain(ScanState& state, PassOutput& out, double& counter, double end,
                     PassResult& ended, StepPrimality primality = StepPrimality::kWords) {
  for (; counter <= end; counter += 1) {
    out.SetCurrent(counter, state.StatusTail, state.StatusVersion);
    // From 10^12 a step can take long: earlier lines go out first.
    if (counter >= kProbableFrom) {
      if (FlushPending(state, out, ended) == LoopControl::kEnd) return LoopControl::kEnd;
    }
    const StepResult step = StepNumber(state, out, counter, primality);
    if (step.outcome == StepOutcome::kWriteFailed) {
      return EndPass(ended, WriteFailedAt(state, out, counter, step.write));
    }
    if (AfterStepOf(state, out, counter, ended, [] {}) == LoopControl::kEnd)
      return LoopControl::kEnd;
  }
  return LoopControl::kGoOn;
}

// Negative counters change nothing (the square test's root fails at once),
// so they are passed in runs up to the next real yield. kGoOn: the
// negatives up to `end` are done; kEnd: a stop, as `ended` says.
LoopControl RunNegatives(ScanState& state, PassOutput& out, double& counter, double end,
                         PassResult& ended) {
  const double last = std::min(end, -1.0);
  while (counter <= last) {
    const double runEnd = std::min(last, counter + out.YieldsLeft() - 1);
    out.SetCurrent(runEnd, state.StatusTail, state.StatusVersion);
    out.SkipYields(static_cast<int>(runEnd - counter));
    out.Yield();
    if (out.StopRequested()) return EndPass(ended, StoppedAt(state, out, runEnd));
    counter = runEnd + 1;
  }
  return LoopControl::kGoOn;
}

// Steps start..end on the chosen path and closes the file at the end.
PassResult RunPass(ScanState& state, PassOutput& out, const PassRequest& request, PassRange range) {
  const ScanPath path = request.path;
  const ScanThreads& threads = request.threads;
  double counter = range.start;
  PassResult ended;
  const bool integral = std::floor(range.start) == range.start;
  if (path == ScanPath::kFast && integral) {
    if (RunNegatives(state, out, counter, range.end, ended) == LoopControl::kEnd) return ended;
    // Below 2 the literal step handles 1's and 0's quirks.
    if (RunPlain(state, out, counter, std::min(range.end, 1.0), ended) == LoopControl::kEnd) {
      return ended;
    }
    if (counter <= range.end) {
      const auto first = static_cast<std::uint64_t>(counter);
      const auto last = static_cast<std::uint64_t>(std::floor(range.end));
      // The workers build the lines of the intervals inside their blocks.
      const IntervalLines lines;
      std::optional<ParallelVerdicts> ahead;
      if (threads.deciders > 1) {
        try {
          ahead.emplace(first, last, threads, &lines);
        } catch (const std::system_error&) {
          // No threads to be had: the pass decides alone, as with one thread.
        } catch (const std::bad_alloc&) {
          // Nor the memory for the pool: the same.
        }
      }
      if (ahead) {
        FastLoop loop(state, out, threads, *ahead);
        if (loop.Run(first, last) == LoopControl::kEnd) return loop.End();
      } else {
        SievedVerdicts verdicts(first, last, threads.seed, true, threads.route);
        FastLoop loop(state, out, threads, verdicts);
        if (loop.Run(first, last) == LoopControl::kEnd) return loop.End();
      }
    }
  } else {
    const StepPrimality primality =
        path == ScanPath::kText ? StepPrimality::kText : StepPrimality::kWords;
    if (RunPlain(state, out, counter, range.end, ended, primality) == LoopControl::kEnd) {
      return ended;
    }
  }
  // The last flush, also with no line pending: it checks that the file is
  // still the folder's.
  if (state.FileNo.IsOpen()) {
    if (const WriteFailure failure = state.FileNo.Flush()) {
      return WriteFailedAt(state, out, std::floor(range.end) + 1, failure);
    }
    state.Unwritten.active = false;
  }
  state.FileNo.Close();
  return PassResult{PassResult::End::kFinished, {}};
}

// The pass of PD, from its refusals to its end; the caller tells the sink
// how it ended.
PassResult StartAndRun(ScanState& state, const PassRequest& request, PassOutput& out) {
  if (state.PassRunning) return Refused("A pass is already running; it has to stop first.");

  // Every refusal is decided before anything changes, so that a refused
  // start leaves the state, the sink and the folder as they were.
  // No resume position (ResumeAt 0): the pass starts from the first number.
  const bool fromFirst = state.ResumeAt == Number::Int16(0);
  const Result<PassRange> range =
      ReadPassRange(request.fromText, request.toText,
                    fromFirst ? std::nullopt : std::optional<double>(AsDouble(state.ResumeAt)));
  if (!range) return Refused(range.reason());
  const StartKind kind = StartKindOf(state.StopRequested, request.save, state.FileNo.IsOpen());
  Result<std::optional<ResultsFile>> opened = OpenResultsFile(state, kind, request);
  if (!opened) return Refused(opened.reason(), opened.failure().error);

  // The pass starts: start chosen, file taken over, the sink told.
  if (fromFirst) state.LastSquare = Number::Dec(Decimal());
  state.StartValue = Number::Double(range->start);
  state.Start = kind;
  state.SaveToFile = request.save;
  // A pending stop has done its work (it marked a resume); every pass
  // starts with none.
  state.StopRequested = false;
  PassStarted started{range->start, kind, {}, {}, {}};
  if (std::optional<ResultsFile>& file = *opened) {
    state.FileNo = std::move(*file);
    started.resultsPath = state.FileNo.Path();
    started.backupPath = state.FileNo.BackupPath();
  }
  if (state.FileNo.IsOpen() && state.FileNo.WrittenUnlocked()) {
    started.unlockedPath = state.FileNo.Path();
  }
  out.Sink().Started(started);

  RunningGuard running(state);
  return RunPass(state, out, request, *range);
}

}  // namespace

PassResult PD(ScanState& state, const PassRequest& request, PassSink& sink, PassControl& control) {
  PassOutput out(sink, control, state.FileNo, request.reportEvery);
  const PassResult result = StartAndRun(state, request, out);
  out.End(result);
  return result;
}

}  // namespace velk
