// ResumePoint: where an interrupted run of velk-scan continues. Reads the
// results file that a stopped, killed or failed pass over the same range
// left behind, checks that every complete line can belong to that range
// (consecutive perfect squares, as a pass reports them, with their
// interval lengths), and gives the last reported square. A pass that
// continues right after that square's step and appends reports exactly the
// lines the undisturbed pass would have written after it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "scan/Result.h"
#include "scan/ScanState.h"

namespace velk {

struct ResumePoint {
  bool fresh = true;            // no complete line: start a fresh pass
  std::uint64_t keepBytes = 0;  // the bytes of the complete lines
  std::uint64_t fileBytes = 0;  // the file's size when it was read
  std::uint64_t lines = 0;
  std::uint64_t lastSquare = 0;      // the square of the last complete line
  std::uint64_t previousSquare = 0;  // where its interval began
  // Every line the pass over the range reports is there: the next one
  // would lie beyond the end (also for a file without lines).
  bool complete = false;
};

// Reads the results file at `path` line by line, in constant memory (a
// missing file is a fresh start). A torn last line (no CR LF) is left out
// of keepBytes. A Failure saying why when the file cannot belong to a pass
// over [fromText, toText].
Result<ResumePoint> ReadResumePoint(const std::string& path, const std::string& fromText,
                                    const std::string& toText);

// For a point that is not fresh: cuts the file back to its complete lines,
// opens it for appending in state.FileNo and sets the state as a pause
// right after the last square's step would have left it, so that PD
// continues from the number after it. The cut is made under the file's
// lock, and only when the file is still as it was read. A Failure names
// the file and why, with the errno: EWOULDBLOCK when another run has the
// file open, ESTALE when it changed since it was read.
Result<> PrepareResume(ScanState& state, const std::string& path, const ResumePoint& point);

}  // namespace velk
