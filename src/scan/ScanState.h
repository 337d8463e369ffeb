// ScanState: what carries a run over pauses. One per window, living as long
// as it. The field names are the ones used throughout the scan.
#pragma once

#include <cstdint>
#include <string>

#include "number/Number.h"
#include "primality/ScanThreads.h"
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
  int listCount = 0;  // List1's entry count before the line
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
  // Asks the running pass to stop after its current number.
  bool StopRequested = false;
  // The open results file, if any.
  ResultsFile FileNo;
  // Summary of the last completed interval, e.g. "9 - 16: 7".
  std::string StatusTail;
  // Bumped whenever StatusTail changes, so that a window can copy the text
  // only when it changed.
  std::uint64_t StatusVersion = 0;
  // Whether report lines also go to the results file.
  bool SaveToFile = false;
  // What a fresh start with saving does with an earlier results file of
  // the same name (the window keeps it as a numbered backup).
  EarlierFile OnEarlierFile = EarlierFile::kReplace;

  // Set when the batch of pending lines starts; cleared when it is written.
  // Kept by value, so that its text reuses its room from batch to batch.
  UnwrittenBatch Unwritten;
  // How the running (or last) pass took the results file.
  StartKind Start = StartKind::kFresh;

  // True while PD is running (also while it is suspended inside a yield), so
  // that a second pass is never started nested inside the first.
  bool PassRunning = false;

  // Threads that decide primality ahead of the pass (1: the pass alone).
  ScanThreads Threads;
};

inline StartKind StartKindOf(const ScanState& state) {
  if (!state.StopRequested) return StartKind::kFresh;
  if (state.SaveToFile && !state.FileNo.IsOpen()) return StartKind::kListOnly;
  return StartKind::kResume;
}

}  // namespace velk
