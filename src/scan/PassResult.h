// PassResult: how a pass of PD ended, and the two ways a running loop ends
// it early (a stop, a failed write), shared by the literal and the fast loop.
#pragma once

#include <string>
#include <utility>

#include "scan/ResultsFile.h"
#include "scan/ScanState.h"

namespace velk {

class PassOutput;

struct PassResult {
  enum class End {
    kFinished,     // the counter passed the end of the range; the file is closed
    kStopped,      // StopRequested was seen; ResumeAt holds the last number stepped
    kRefused,      // the pass did not start; nothing changed
    kWriteFailed,  // a report line could not be written; stopped as if paused
  };
  End end = End::kFinished;
  std::string message;  // clear, user-facing text; empty for kFinished and kStopped
  // kWriteFailed: the errno of the failed write, ESTALE when the results
  // file is no longer in its folder; kRefused: of the results file (EEXIST:
  // an earlier file with results was kept, EBUSY: another run holds it).
  int error = 0;
  // kWriteFailed: what failed, for a front end that words it its own way.
  WriteFailure write{};
};

// Whether an errno of creating the results file, or of asking whether its
// folder may be written, means that it may not (EACCES, EPERM, EROFS): the
// front ends then say what to do instead.
bool FolderNotWritable(int error);

// A stop seen after the step of `value`: writes the pending lines (and
// checks the file, also with none pending, so that a stop never tells of
// lines kept in a file that is gone or changed), then ResumeAt = value (or
// the rewind of a failed write).
PassResult StoppedAt(ScanState& state, PassOutput& out, double value);

// A write of the results file failed: stops as if paused just before the
// first line that is not on disk (the batch's first line, or `value`'s
// when none was pending), with StatusTail, LastSquare and PrimeCount as
// they were then and the batch's lines dropped before any sink saw them,
// so that a resume steps those numbers again and writes their lines once.
PassResult WriteFailedAt(ScanState& state, PassOutput& out, double value, WriteFailure failure);

// Writes the pending lines of the results file: what failed (nothing when
// done or none were pending). For a caller that cannot end the pass at once.
WriteFailure FlushLines(ScanState& state);

// What a loop of the pass does after a step: goes on with the next number,
// or ends the pass, whose PassResult it has put where it was told to.
enum class LoopControl { kGoOn, kEnd };

// The pass ends with `result`, kept in `ended`.
inline LoopControl EndPass(PassResult& ended, PassResult result) {
  ended = std::move(result);
  return LoopControl::kEnd;
}

// Writes the pending lines of the results file: kGoOn when done (or none
// were pending), else kEnd with the pass's end (WriteFailedAt) in `ended`.
LoopControl FlushPending(ScanState& state, PassOutput& out, PassResult& ended);

}  // namespace velk
