// PassSink: everything that comes out of a pass, in the order it happens:
// the start, the report lines (their texts with their figures, in batches),
// the progress (the counter and the status text) and the end. The window,
// velk-scan's printers, the summary and the tests are sinks; none of them
// reads a line's text back for its numbers.
//
// Contract
//  - Every call is on the pass's own thread, inside PD; views are valid
//    during the call only.
//  - A refused pass calls Ended alone. Otherwise Started comes first, then
//    Lines and Progress as the pass goes, then Ended, once.
//  - A line reaches the sink only once it is in the results file (with
//    saving on): the pass writes the pending lines before it hands a batch
//    over. A failed write therefore never takes back a line that a sink has
//    seen; the pass drops the unwritten lines itself and steps their numbers
//    again on resume, when they come once more.
//  - Lines come just before a Progress report (those made since the last
//    report) and at the end, before Ended.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "report/ReportLine.h"
#include "scan/PassResult.h"
#include "scan/ScanState.h"

namespace velk {

struct PassLine {
  std::string_view text;  // as the results file and the list hold it (no line end)
  // Its seven columns as numbers, as the text shows them (what
  // ParseReportLine would read back), made with the text: no sink reads
  // the text again for its numbers.
  ReportDoubles figures;
};

struct PassStarted {
  double startValue = 0;  // the first number stepped (after ResumeAt on a resume)
  StartKind start = StartKind::kFresh;
  std::string resultsPath;  // the results file this start created, else empty
  std::string backupPath;   // the numbered backup it kept of an earlier file, else empty
  // The results file (created or continued) where it is written without its
  // lock, as its file system gives none (LockResultsFile), else empty.
  std::string unlockedPath;
};

struct PassProgress {
  double counter = 0;               // the last number stepped
  std::string_view statusTail;      // the status text of the last closed interval
  std::uint64_t statusVersion = 0;  // changes whenever statusTail does
  bool stepped = false;             // a step ran to its end since the last report
};

class PassSink {
 public:
  virtual ~PassSink() = default;

  virtual void Started(const PassStarted& started) { (void)started; }
  // New lines, oldest first.
  virtual void Lines(std::span<const PassLine> lines) = 0;
  // Every so many steps: returns how many steps the next report waits for
  // (at least 1). A sink that wants the pass to stop says so through the
  // PassControl.
  virtual int Progress(const PassProgress& progress) = 0;
  // The end of the PD call. last: the last number stepped and the status
  // text then; null when the pass stepped no number.
  virtual void Ended(const PassResult& result, const PassProgress* last) {
    (void)result;
    (void)last;
  }
};

}  // namespace velk
