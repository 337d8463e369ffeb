// Helpers for the scan tests: one pass (with resumes) into a ListSink,
// and the shared support of testing/ (the temporary folder,
// the lines of 1..100, the state text).
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "scan/PD.h"
#include "scan/PassOutput.h"
#include "scan/ScanState.h"
#include "testing/GoldenLines.h"
#include "testing/ListSink.h"
#include "testing/ScanStateText.h"
#include "testing/TempFolder.h"

namespace velk {

// Test names show the path, not its bytes.
inline void PrintTo(ScanPath path, std::ostream* os) {
  *os << (path == ScanPath::kFast    ? "fast path"
          : path == ScanPath::kPlain ? "plain path"
                                     : "text path");
}

}  // namespace velk

namespace velk::testing {

// For the child of InChild: a file-size limit under which writes past
// `limit` bytes fail with EFBIG instead of raising SIGXFSZ (the soft limit
// is lowered; Lift puts it back, for the resume).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t limit) {
    ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit small = saved_;
    small.rlim_cur = limit;
    ok_ = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  bool ok() const { return ok_; }
  void Lift() const { ::setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_{};
  bool ok_ = false;
};

// Runs fn in a forked child (for process-wide settings such as resource
// limits or the user id) and returns what it returned; a child that did not
// exit normally gives a text saying so.
inline std::string InChild(const std::function<std::string()>& fn) {
  int fds[2];
  if (::pipe(fds) != 0) return "pipe failed";
  const pid_t child = ::fork();
  if (child < 0) return "fork failed";
  if (child == 0) {
    ::close(fds[0]);
    const std::string text = fn();
    (void)!::write(fds[1], text.data(), text.size());
    ::close(fds[1]);
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    text += "child did not exit normally";
  }
  return text;
}

// The lines as the results file holds them.
inline std::string FileText(const std::vector<std::string>& lines) {
  return JoinLines(lines, "\r\n");
}

// The first `count` lines of the pass over 1..100.
inline std::vector<std::string> LinesUpTo(std::size_t count) {
  return {kLines1To100.begin(), kLines1To100.begin() + static_cast<long>(count)};
}

// Single steps into a ListSink, as a pass makes them: the lines made reach
// the sink (with the last report) at HandOver, as they would at the next
// report of a pass.
struct StepRig {
  explicit StepRig(const ScanState& state) : out(sink, control, state.FileNo, 1) {}
  StepRig(const StepRig&) = delete;
  StepRig& operator=(const StepRig&) = delete;

  ListSink sink;
  PassControl control;
  PassOutput out;

  ListSink& HandOver() {
    out.End(PassResult{});
    return sink;
  }
};

// A window's sink, request, control and state for one run, with stops
// requested at chosen counters (as the Pause click would) and resumes until
// the range is done.
struct ScanRun {
  ListSink window;
  ScanState state;
  PassRequest request;
  PassControl control;
  std::vector<double> stopsAt;  // ascending
  std::size_t nextStop = 0;
  std::vector<PassResult> results;
  std::function<void()> extraEvents;

  ScanRun(const std::string& from, const std::string& to, const std::string& folder, bool save,
          int yieldEvery = 1) {
    request.fromText = from;
    request.toText = to;
    request.folder = folder;
    request.save = save;
    window.SetYieldEvery(yieldEvery);
    window.SetEventsCallback([this] {
      while (nextStop < stopsAt.size() && window.CurrentCounter() >= stopsAt[nextStop]) {
        control.RequestStop();
        ++nextStop;
      }
      if (extraEvents) extraEvents();
    });
  }

  // One click's worth: PD once.
  PassResult Pass(ScanPath path) {
    request.path = path;
    request.reportEvery = window.YieldEvery();
    control.Clear();
    PassResult r = PD(state, request, window, control);
    results.push_back(r);
    return r;
  }

  // PD, then resumes after every stop (as the Resume click: StopRequested
  // stays true with saving on, is cleared with saving off).
  PassResult ToEnd(ScanPath path, int maxPasses = 10000) {
    PassResult r = Pass(path);
    while (r.end == PassResult::End::kStopped && maxPasses-- > 0) {
      if (!request.save) state.StopRequested = false;
      r = Pass(path);
    }
    return r;
  }
};

// After a write that failed under a file-size limit: the run stands as a
// pass paused at ResumeAt would leave it (compared unless ResumeAt is 0,
// which no pause leaves), and once `liftLimit` has run, the resume writes
// every line of 1..100 once. Returns what went wrong ("" when nothing).
inline std::string PausedThenResumedProblems(ScanRun& run, ScanPath path, const std::string& file,
                                             const std::function<void()>& liftLimit) {
  std::string problems;
  auto expect = [&](bool ok, const std::string& what) {
    if (!ok) problems += what + "; ";
  };
  TempFolder other;
  ScanRun paused("1", "100", other.Path(), false);
  paused.stopsAt = {AsDouble(run.state.ResumeAt)};
  if (AsDouble(run.state.ResumeAt) != 0) {
    paused.Pass(path);
    expect(DescribeState(run.state) == DescribeState(paused.state),
           "state " + DescribeState(run.state) + " differs from a pause's " +
               DescribeState(paused.state));
    expect(run.window.SelectedPositions() == paused.window.SelectedPositions(),
           "selection differs from a pause's");
  }

  liftLimit();
  const PassResult r = run.Pass(path);
  expect(r.end == PassResult::End::kFinished, "resume did not finish: " + r.message);
  expect(ReadFile(file) == FileText(kLines1To100), "file after resume differs");
  expect(run.window.Lines() == kLines1To100, "list after resume differs");
  return problems;
}

}  // namespace velk::testing
