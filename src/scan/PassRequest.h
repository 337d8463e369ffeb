// PassRequest: what a pass is asked to do, as a value: the range as typed,
// where its results file goes, whether it saves, its threads and its path.
// The window builds one from its boxes at the click, velk-scan from its
// options, the tests from their cases; PD copies what it needs at the start,
// so the request may go out of scope once PD has returned.
//
// How the pass starts (fresh, resume, list-only) is not asked for: it
// follows from the ScanState the pass continues (StartKindOf: a pending
// stop resumes after ResumeAt), and PassSink::Started says what it was.
#pragma once

#include <string>

#include "primality/ScanThreads.h"
#include "scan/ResultsFile.h"

namespace velk {

// How the numbers are stepped. All give the same lines, texts and files;
// kPlain steps every number through the literal StepNumber and is the
// reference the fast path is tested against; kText steps them so with the
// primality tests as written (StepPrimality::kText: trial division by every
// integer, the text route of the big-number arithmetic), which velk-scan
// --plain runs: slow by design.
enum class ScanPath { kFast, kPlain, kText };

struct PassRequest {
  std::string fromText = "1";        // the first number, as typed (it also names the file)
  std::string toText = "100000000";  // the last number, as typed
  std::string folder = ".";          // the folder that receives the results file
  bool save = false;                 // the lines also go to the results file
  // What a fresh start with saving does with an earlier results file of the
  // same name (the window keeps it as a numbered backup).
  EarlierFile onEarlierFile = EarlierFile::kReplace;
  ScanThreads threads;  // threads that decide primality ahead (1: the pass alone)
  ScanPath path = ScanPath::kFast;
  // Steps before the sink's first progress report; after it, what
  // PassSink::Progress returns.
  int reportEvery = 1;
};

}  // namespace velk
