// A program run as a child process under the limits and odd starts a shell
// can hand it: the one child runner of the process tests of both programs.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "testing/TempFolder.h"

namespace velk::testing {

struct ChildOutcome {
  int status = -1;        // exit status, or -signal
  std::string out;        // what it wrote on stdout, when kept
  std::string err;        // what it wrote on stderr, when kept
  long peakKib = 0;       // its peak resident memory
  bool timedOut = false;  // killed at the options' time limit
};

struct ChildOptions {
  bool keepStdout = false;  // else stdout goes to /dev/null
  bool keepStderr = true;   // else stderr goes to /dev/null
  // Runs in the child after the redirections, just before exec (limits,
  // closed descriptors, environment, another user).
  std::function<void()> setup;
  // WaitChild kills a child still running after this many seconds (0: waits
  // as long as it runs), so that a hang fails a test instead of holding up
  // the suite.
  int timeLimitSeconds = 0;
};

// Starts `program` with `args`: stdin on /dev/null, stdout and stderr into
// files in `scratch` or /dev/null as the options say, SIGINT, SIGTERM,
// SIGHUP, SIGXFSZ and SIGPIPE at their defaults (the child ignores nothing
// the test harness might). An exec that fails exits 98.
pid_t StartChild(const std::string& program, const std::vector<std::string>& args,
                 const TempFolder& scratch, const ChildOptions& options = {});

// The same, with one stream (`piped`: STDOUT_FILENO or STDERR_FILENO) on a
// pipe whose reading end is returned in *pipeEnd, for the caller to read
// and close, and the other one into the file `otherPath`; the options' keep
// flags do not apply. A test that stops reading holds the child up on its
// full pipe at a known place, whatever the machine's speed. -1 when no pipe
// could be made. Reap the child with waitpid.
pid_t StartChildOnPipe(const std::string& program, const std::vector<std::string>& args, int piped,
                       const std::string& otherPath, int* pipeEnd,
                       const ChildOptions& options = {});

// Waits for a child of StartChild with the same scratch folder and options,
// reads what it kept and removes those files.
ChildOutcome WaitChild(pid_t pid, const TempFolder& scratch, const ChildOptions& options = {});

// StartChild and WaitChild.
ChildOutcome RunChild(const std::string& program, const std::vector<std::string>& args,
                      const TempFolder& scratch, const ChildOptions& options);
// The same, stdout on /dev/null, stderr kept, `setup` before exec.
ChildOutcome RunChild(const std::string& program, const std::vector<std::string>& args,
                      const TempFolder& scratch, const std::function<void()>& setup = {});

// For a setup: limits `resource` (RLIMIT_FSIZE, RLIMIT_AS, ...) to `value`
// in the child; exits 96 when it cannot.
void LimitChild(int resource, rlim_t value);

}  // namespace velk::testing
