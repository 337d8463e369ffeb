// PrepareProcess: what both programs do first in main, before they open
// anything, so that no outside state can turn an ordinary fault into lost data.
#pragma once

namespace velk {

// Opens /dev/null on whichever of the descriptors 0, 1 and 2 is closed: a
// file opened later must never become stdout or stderr by accident (a
// report line would then land inside the results file). Ignores SIGXFSZ: a
// write beyond the file-size limit then fails with EFBIG and takes the
// failed-write path (message, whole lines kept) instead of killing the
// process mid-run.
void PrepareProcess();

}  // namespace velk
