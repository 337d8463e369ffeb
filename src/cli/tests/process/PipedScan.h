// velk-scan as a child with its stdout on a pipe that the test reads: the
// moments of a process test are counts of lines read from that pipe (the
// test then stops reading, so the scan is held up on its full pipe at a
// known place whatever the machine's speed). The child is started by
// testing/ChildRun.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "testing/ChildRun.h"
#include "testing/TempFolder.h"

namespace velk::testing {

// How StartPiped starts the program.
struct PipedStart {
  // The program is to end without joining its worker threads, which
  // ThreadSanitizer would report as a leak.
  bool endsAtOnce = false;
  int piped = STDOUT_FILENO;   // STDERR_FILENO: stderr on the pipe, stdout into errPath
  bool hangupIgnored = false;  // SIGHUP ignored, as under nohup
};

// velk-scan with stdout (or stderr) on a pipe whose reading end is returned
// in *out, the other stream into errPath.
inline pid_t StartPiped(const std::vector<std::string>& args, const std::string& errPath, int* out,
                        const PipedStart& how = {}) {
  ChildOptions options;
  options.setup = [&how] {
    if (how.hangupIgnored) ::signal(SIGHUP, SIG_IGN);
    if (const char* tsan = ::getenv("TSAN_OPTIONS"); tsan != nullptr && how.endsAtOnce) {
      ::setenv("TSAN_OPTIONS", (std::string(tsan) + ":report_thread_leaks=0").c_str(), 1);
    }
  };
  return StartChildOnPipe(VELK_SCAN_PATH, args, how.piped, errPath, out, options);
}

// Reads from fd into *text until it holds `lines` line ends (or the end).
inline void ReadLines(int fd, std::size_t lines, std::string* text) {
  char buffer[4096];
  while (static_cast<std::size_t>(std::count(text->begin(), text->end(), '\n')) < lines) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) return;
    text->append(buffer, static_cast<std::size_t>(got));
  }
}

inline void ReadToEnd(int fd, std::string* text) {
  char buffer[1 << 16];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
    text->append(buffer, static_cast<std::size_t>(got));
  }
}

// Waits until the program is held up writing to the full pipe, so that
// what the test does then finds it there and not between two numbers of a
// pass. Its main thread writes the lines and the results file, the file
// ahead of the lines, so while that thread sleeps in a write(2) to this
// pipe nothing more reaches the file either. /proc/PID/syscall names the
// call a sleeping thread is in and its descriptor ("1 0x1 ..."), or says
// "running". A pipe that is merely full is no proof: the last write of a
// block can fill it and return, and the pass then writes a whole batch to
// the file before it blocks. Where that file says nothing, the kernel's
// wchan naming pipe_write stands in (it names no place while the thread
// runs).
inline void AwaitHeldOnPipe(pid_t pid, int fd) {
  const std::string proc = "/proc/" + std::to_string(pid);
  struct stat pipeStat {};
  const std::string pipeName =
      ::fstat(fd, &pipeStat) == 0 ? "pipe:[" + std::to_string(pipeStat.st_ino) + "]" : "";
  const auto writesToPipe = [&](const std::string& call) {
    long number = -1;
    unsigned long descriptor = 0;
    if (std::sscanf(call.c_str(), "%ld 0x%lx", &number, &descriptor) != 2 || number != SYS_write) {
      return false;
    }
    char target[64] = {};
    const std::string link = proc + "/fd/" + std::to_string(descriptor);
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    return length > 0 && std::string(target, static_cast<std::size_t>(length)) == pipeName;
  };
  for (;;) {
    const std::string stat = ReadFile(proc + "/stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z') return;
    const std::string call = ReadFile(proc + "/syscall");
    if (!call.empty() ? writesToPipe(call)
                      : ReadFile(proc + "/wchan").find("pipe_write") != std::string::npos) {
      return;
    }
    ::usleep(1000);
  }
}

// Reaps the child: its exit status, or -signal.
inline int Finish(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// Whether the child ends by itself while no one reads its pipe: waits at
// most `guardSeconds` (a guard against a hang, never a measure of speed: a
// working program ends at once), then kills it. *status as Finish gives it.
inline bool EndsUnread(pid_t pid, int guardSeconds, int* status) {
  for (long waited = 0; waited < guardSeconds * 1000L; ++waited) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid != 0) {
      *status = Finish(pid);
      return true;
    }
    ::usleep(1000);
  }
  ::kill(pid, SIGKILL);
  *status = Finish(pid);
  return false;
}

inline std::string WithoutCr(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != '\r') out += c;
  }
  return out;
}

// The command a message offers ("continue with: ..."), run as a shell
// would, its output thrown away: its exit status, -1 when the message
// offers none or the shell did not exit.
inline int RunOfferedCommand(const std::string& message) {
  const std::string marker = "continue with: ";
  const std::size_t at = message.find(marker);
  if (at == std::string::npos) return -1;
  const std::size_t end = message.find('\n', at);
  const std::string command =
      message.substr(at + marker.size(), end - at - marker.size()) + " > /dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace velk::testing
