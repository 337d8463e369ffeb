// PD: the scan driver. Walks the range of a PassRequest in ascending order,
// steps every number, reports to the sink as it goes and stops at the end
// of the range or when the PassControl asks it to:
//
//   PassRequest (range, folder, saving, threads, path)
//     -> PD (ScanState carried over pauses; PassControl read between numbers)
//       -> PassSink (Started, Lines, Progress, Ended)
#pragma once

#include "scan/PassControl.h"
#include "scan/PassRequest.h"
#include "scan/PassResult.h"
#include "scan/PassSink.h"
#include "scan/ScanState.h"

namespace velk {

// The pass over request's range, continuing state (a state with a pending
// stop resumes after ResumeAt). Runs on the calling thread; every sink call
// is made on it. Ends with sink.Ended(result) and returns the same result.
PassResult PD(ScanState& state, const PassRequest& request, PassSink& sink, PassControl& control);

}  // namespace velk
