// PD: the scan driver. Walks the range of the window's boxes in ascending
// order, steps every number, yields to the window after each one and stops
// at the end of the range or when a stop was requested.
#pragma once

#include "scan/PassResult.h"
#include "scan/ScanState.h"
#include "scan/ScanWindow.h"

namespace velk {

// How the numbers are stepped. All give the same lines, texts and files;
// kPlain steps every number through the literal StepNumber and is the
// reference the fast path is tested against; kText steps them so with the
// primality tests as written (StepPrimality::kText: trial division by every
// integer, the text route of the big-number arithmetic), which velk-scan
// --plain runs: slow by design.
enum class ScanPath { kFast, kPlain, kText };

PassResult PD(ScanState& state, ScanWindow& window);
PassResult PD(ScanState& state, ScanWindow& window, ScanPath path);

}  // namespace velk
