#include "scan/PassResult.h"

#include <cerrno>
#include <cstring>

#include "scan/ShownText.h"

namespace velk {

PassResult StoppedAt(ScanState& state, ScanWindow& window, double value) {
  if (auto r = FlushPending(state, window)) return *r;
  state.ResumeAt = Number::Double(value);
  return PassResult{PassResult::End::kStopped, {}};
}

PassResult WriteFailedAt(ScanState& state, ScanWindow& window, double value, WriteFailure failure) {
  if (state.Unwritten.active) {
    const UnwrittenBatch& batch = state.Unwritten;
    value = batch.value;
    state.LastSquare = batch.lastSquare;
    state.PrimeCount = batch.primeCount;
    state.StatusTail = batch.statusTail;
    state.StatusVersion = batch.statusVersion;
    window.RetractLines(batch.listCount);
    // The selection of the step before: the newest line.
    if (batch.listCount > 1) window.SetLineSelected(batch.listCount - 1, true);
    state.Unwritten.active = false;
  }
  state.ResumeAt = Number::Double(value - 1);
  state.StopRequested = true;
  if (failure.fileGone) {
    return PassResult{PassResult::End::kWriteFailed,
                      "The results file " + ShownText(state.FileNo.Path()) +
                          " is no longer in its folder (it was removed, renamed or replaced, or "
                          "its folder was); the run is paused, and writes no more lines where no "
                          "one can read them.",
                      ESTALE};
  }
  std::string message = "Could not write to the results file " + ShownText(state.FileNo.Path()) +
                        ": " + std::strerror(failure.error) + ".";
  if (failure.fileChanged) {
    message +=
        " The file was shorter than the lines written to it (something else changed "
        "it); it is cut back to its last whole line.";
  }
  message += " The run is paused; the unwritten lines are written first on resume.";
  return PassResult{PassResult::End::kWriteFailed, std::move(message), failure.error};
}

WriteFailure FlushLines(ScanState& state) {
  if (state.FileNo.PendingBytes() == 0) return {};
  const WriteFailure failure = state.FileNo.Flush();
  if (!failure) state.Unwritten.active = false;
  return failure;
}

std::optional<PassResult> FlushPending(ScanState& state, ScanWindow& window) {
  // The value is the batch's own: a failed flush always has one pending.
  if (const WriteFailure failure = FlushLines(state))
    return WriteFailedAt(state, window, 0, failure);
  return std::nullopt;
}

bool FolderNotWritable(int error) {
  return error == EACCES || error == EPERM || error == EROFS;
}

}  // namespace velk
