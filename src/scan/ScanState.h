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
  // A pass with saving on whose lines go to the list only: one started
  // after a completed pass, whose results file was closed at the end of
  // the range and is left as it is.
  bool ListOnlyPass = false;

  // True while PD is running (also while it is suspended inside a yield), so
  // that a second pass is never started nested inside the first.
  bool PassRunning = false;

  // Threads that decide primality ahead of the pass (1: the pass alone).
  ScanThreads Threads;
};

}  // namespace velk
