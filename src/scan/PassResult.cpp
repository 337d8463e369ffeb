#include "scan/PassResult.h"

#include <cerrno>
#include <cstring>

#include "scan/PassOutput.h"
#include "scan/ShownText.h"

namespace velk {

PassResult StoppedAt(ScanState& state, PassOutput& out, double value) {
  if (PassResult ended; FlushPending(state, out, ended) == LoopControl::kEnd) return ended;
  if (state.FileNo.IsOpen()) {
    if (const WriteFailure failure = state.FileNo.Flush()) {
      return WriteFailedAt(state, out, value + 1, failure);
    }
  }
  state.ResumeAt = Number::Double(value);
  state.StopRequested = true;  // the next pass resumes
  return PassResult{PassResult::End::kStopped, {}};
}

PassResult WriteFailedAt(ScanState& state, PassOutput& out, double value, WriteFailure failure) {
  if (state.Unwritten.active) {
    const UnwrittenBatch& batch = state.Unwritten;
    value = batch.value;
    state.LastSquare = batch.lastSquare;
    state.PrimeCount = batch.primeCount;
    state.StatusTail = batch.statusTail;
    state.StatusVersion = batch.statusVersion;
    out.DropLinesAfter(batch.linesMade);
    state.Unwritten.active = false;
  }
  state.ResumeAt = Number::Double(value - 1);
  state.StopRequested = true;
  const std::string shown = ShownText(state.FileNo.Path());
  if (failure.fileGone) {
    return PassResult{PassResult::End::kWriteFailed,
                      "The results file " + shown +
                          " is no longer in its folder (it was removed, renamed or replaced, or "
                          "its folder was); the run is paused, and writes no more lines where no "
                          "one can read them.",
                      ESTALE, failure};
  }
  if (failure.fileChanged && failure.error == ESTALE) {
    return PassResult{PassResult::End::kWriteFailed,
                      "The results file " + shown +
                          " was changed by something else during the run (it is not as the "
                          "run's own writes left it); the run is paused, and writes no more "
                          "lines after bytes it did not write.",
                      ESTALE, failure};
  }
  std::string message =
      "Could not write to the results file " + shown + ": " + std::strerror(failure.error) + ".";
  if (failure.fileChanged) {
    message +=
        " The file was shorter than the lines written to it (something else changed "
        "it); it is cut back to its last whole line.";
  }
  if (failure.torn) {
    message +=
        " It could not be cut back to its last whole line, so a part of a line may remain "
        "at its end; a resume cuts it off first.";
  }
  message += " The run is paused; the unwritten lines are written first on resume.";
  return PassResult{PassResult::End::kWriteFailed, std::move(message), failure.error, failure};
}

WriteFailure FlushLines(ScanState& state) {
  if (state.FileNo.PendingBytes() == 0) return {};
  const WriteFailure failure = state.FileNo.Flush();
  if (!failure) state.Unwritten.active = false;
  return failure;
}

LoopControl FlushPending(ScanState& state, PassOutput& out, PassResult& ended) {
  // The value is the batch's own: a failed flush always has one pending.
  if (const WriteFailure failure = FlushLines(state)) {
    return EndPass(ended, WriteFailedAt(state, out, 0, failure));
  }
  return LoopControl::kGoOn;
}

bool FolderNotWritable(int error) {
  return error == EACCES || error == EPERM || error == EROFS;
}

}  // namespace velk
