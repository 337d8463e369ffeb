// AfterStep: what every loop of the pass does after a step, written once
// for the literal loop and the fast one.
#pragma once

#include <utility>

#include "scan/PassOutput.h"
#include "scan/PassResult.h"
#include "scan/ScanState.h"

namespace velk {

// After the step of `value` (the last number of a run): the pending lines
// go to the file before the sink can show them (a real yield), then the
// yield; a stop asked for ends the pass after `value` (StoppedAt), once
// `beforeStop` has put back into the state what the loop keeps of it on
// its own. kEnd: the pass ended, as `ended` says.
template <class BeforeStop>
LoopControl AfterStepOf(ScanState& state, PassOutput& out, double value, PassResult& ended,
                        BeforeStop&& beforeStop) {
  if (out.YieldsLeft() == 1) {
    if (FlushPending(state, out, ended) == LoopControl::kEnd) return LoopControl::kEnd;
  }
  out.Yield();
  if (out.StopRequested()) {
    std::forward<BeforeStop>(beforeStop)();
    return EndPass(ended, StoppedAt(state, out, value));
  }
  return LoopControl::kGoOn;
}

}  // namespace velk
