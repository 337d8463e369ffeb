// PassResult: how a pass of PD ended, and the two ways a running loop ends
// it early (a stop, a failed write), shared by the literal and the fast loop.
#pragma once

#include <string>

#include "scan/ScanState.h"

namespace velk {

struct PassResult {
  enum class End {
    kFinished,     // the counter passed the end of the range; the file is closed
    kStopped,      // StopRequested was seen; ResumeAt holds the last number stepped
    kRefused,      // the pass did not start; nothing changed
    kWriteFailed,  // a report line could not be written; stopped as if paused
  };
  End end = End::kFinished;
  std::string message;  // clear, user-facing text; empty for kFinished and kStopped
  int error = 0;        // kWriteFailed: the errno of the failed write
};

// A stop seen after the step of `value`: ResumeAt = value.
PassResult StoppedAt(ScanState& state, double value);

// The line of `value` could not be written (errno `error`): stops as if
// paused just before it, so that a resume steps it again and writes its
// line first.
PassResult WriteFailedAt(ScanState& state, double value, int error);

}  // namespace velk
