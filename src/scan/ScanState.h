// ScanState: what carries a run over pauses. One per window, living as long
// as it. The field names are the ones used throughout the scan.
#pragma once

#include <cstdint>
#include <string>

#include "number/Number.h"
#include "scan/ResultsFile.h"

namespace velk {

// The state just before the first line that is still waiting in the
// results file's batch: where a failed write rewinds the pass to.
struct UnwrittenBatch {
  bool active = false;  // lines are pending; the fields below hold
  double value = 0;     // the counter whose step made the line
  Number lastSquare;
  Number primeCount;
  std::string statusTail;
  std::uint64_t statusVersion = 0;
  std::uint64_t linesMade = 0;  // the lines the pass had made before it
};

// How a pass takes the results file, decided once at its start from the
// state (StartKindOf). Where it starts is the range's business (PassRange:
// after ResumeAt, or from the first number when ResumeAt is 0).
enum class StartKind {
  kFresh,     // no pending stop: a new results file when saving is on
  kResume,    // a pending stop marks a resume: the file left open goes on
  kListOnly,  // a resume with saving on whose file was closed at the end of
              // a completed pass: lines to the list only, the file left as it is
};

struct ScanState;
StartKind StartKindOf(const ScanState& state);
// The same from its parts: a pending stop, saving on, a results file open.
StartKind StartKindOf(bool stopPending, bool save, bool fileOpen);

struct ScanState {
  // The perfect square that opened the current interval: empty at creation,
  // the decimal 0 after a fresh start, afterwards a double.
  Number LastSquare;
  // Primes found so far in the current interval (an integer kind).
  Number PrimeCount = Number::Int16(0);
  // The first number of the current pass (a double).
  Number StartValue;
  // The last number stepped before a stop; empty or 0: no resume position.
  Number ResumeAt;
  // A pending stop: the last pass stopped (or a write failed), so the next
  // one resumes. The pass sets it when it stops; a running pass takes its
  // stop from the PassControl, not from here.
  bool StopRequested = false;
  // The open results file, if any.
  ResultsFile FileNo;
  // Summary of the last completed interval, e.g. "9 - 16: 7".
  std::string StatusTail;
  // Bumped whenever StatusTail changes, so that a window can copy the text
  // only when it changed.
  std::uint64_t StatusVersion = 0;
  // Whether report lines also go to the results file (the request's
  // saving, taken when a pass starts).
  bool SaveToFile = false;

  // Set when the batch of pending lines starts; cleared when it is written.
  // Kept by value, so that its text reuses its room from batch to batch.
  UnwrittenBatch Unwritten;
  // How the running (or last) pass took the results file.
  StartKind Start = StartKind::kFresh;

  // True while PD is running (also while it is suspended inside a yield), so
  // that a second pass is never started nested inside the first.
  bool PassRunning = false;
};

inline StartKind StartKindOf(bool stopPending, bool save, bool fileOpen) {
  if (!stopPending) return StartKind::kFresh;
  if (save && !fileOpen) return StartKind::kListOnly;
  return StartKind::kResume;
}

inline StartKind StartKindOf(const ScanState& state) {
  return StartKindOf(state.StopRequested, state.SaveToFile, state.FileNo.IsOpen());
}

}  // namespace velk
