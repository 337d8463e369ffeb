// PrepareProcess: what both programs do first in main, before they open
// anything, so that no outside state can turn an ordinary fault into lost data.
// GrowHeapsInLargeSteps: how the C library grows the heaps of a process whose
// pass runs on many cores; process-wide, so each program's main sets it.
#pragma once

namespace velk {

// Opens /dev/null on whichever of the descriptors 0, 1 and 2 is closed: a
// file opened later must never become stdout or stderr by accident (a
// report line would then land inside the results file). Ignores SIGXFSZ: a
// write beyond the file-size limit then fails with EFBIG and takes the
// failed-write path (message, whole lines kept) instead of killing the
// process mid-run.
void PrepareProcess();

// Lets every heap of the process (each worker thread allocates from one of
// its own) grow and shrink by 8 MiB at a time: see the .cpp for why. Address
// space only: pages become memory as they are touched.
void GrowHeapsInLargeSteps();

}  // namespace velk
