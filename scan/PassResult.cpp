/*
 * Ends a running pass early by leaving in the scan state what PD needs to resume it.
 */
#include "scan/PassResult.h"

#include <cstring>

namespace velk {

PassResult StoppedAt(ScanState& state, double value) {
  state.ResumeAt = Number::Double(value);
  return PassResult{PassResult::End::kStopped, {}};
}

PassResult WriteFailedAt(ScanState& state, double value, int error) {
  // PD resumes at ResumeAt + 1, so a failure at 100 stores 99.
  state.ResumeAt = Number::Double(value - 1);
  // With saving on, PD takes a pending stop as a resume and keeps the file's lines.
  state.StopRequested = true;
  std::string message = "Could not write to the results file " + state.FileNo.Path() + ": " +
                        std::strerror(error) +
                        ". The run is paused; the unwritten line is written first on resume.";
  return PassResult{PassResult::End::kWriteFailed, std::move(message), error};
}

}  // namespace velk
