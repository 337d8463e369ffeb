// StopSignals: what velk-scan does on SIGINT, SIGTERM and SIGHUP (Ctrl+C, a
// kill, a closed terminal or a batch system's time limit). The first
// signal asks the pass to stop after the current number, as a pause would:
// the results file and stdout are then written out whole and the user is
// told how to continue. A later signal ends the program at once, but never
// inside a line on stdout: a write of report lines that is under way is
// finished up to the end of its line first.
//
// Every handler runs on the thread that installed them: a signal that the
// kernel hands to a worker thread is passed on, so that it interrupts the
// main thread's blocked write to a full pipe.
#pragma once

#include <cstddef>

namespace velk {

class StopSignals {
 public:
  // Installs the handlers, on the main thread, before the pass starts. A
  // signal that was ignored when the program started (nohup, a background
  // job) stays ignored.
  static void Install();
  // The first signal received, 0 while none.
  static int Received();

  // Writes size bytes that end in a line end to fd, through partial writes
  // and interruptions. A later signal that arrives meanwhile ends the
  // program (status 128 + signal) once the line in flight is out. Returns
  // 0, or the errno of a failed write.
  static int WriteLines(int fd, const char* data, std::size_t size);

  // "SIGINT", "SIGTERM", "SIGHUP", else "a signal".
  static const char* Name(int signal);
};

}  // namespace velk
