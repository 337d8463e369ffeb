#include "testing/ChildRun.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace velk::testing {
namespace {

std::string OutPath(const TempFolder& scratch) {
  return scratch.File("child-stdout.txt");
}
std::string ErrPath(const TempFolder& scratch) {
  return scratch.File("child-stderr.txt");
}

// A redirection target in the child: the file, or /dev/null.
int OpenTarget(bool keep, const std::string& path) {
  return keep ? ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666)
              : ::open("/dev/null", O_WRONLY);
}

std::string Take(const std::string& path) {
  std::string text = ReadFile(path);
  ::unlink(path.c_str());
  return text;
}

// In the child: stdin on /dev/null, out and err (opened descriptors, -1
// when one could not be opened) as stdout and stderr, the signals at their
// defaults, the setup, then the program. Never returns.
[[noreturn]] void ExecChild(const std::string& program, const std::vector<std::string>& args,
                            int out, int err, const ChildOptions& options) {
  const int in = ::open("/dev/null", O_RDONLY);
  if (in < 0 || out < 0 || err < 0) ::_exit(97);
  ::dup2(in, 0);
  ::dup2(out, 1);
  ::dup2(err, 2);
  for (int fd : {in, out, err}) {
    if (fd > 2) ::close(fd);
  }
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ, SIGPIPE}) ::signal(sig, SIG_DFL);
  if (options.setup) options.setup();
  std::vector<std::string> copies = args;
  std::string path = program;
  std::vector<char*> argv{path.data()};
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  ::execv(path.c_str(), argv.data());
  ::_exit(98);
}

}  // namespace

pid_t StartChild(const std::string& program, const std::vector<std::string>& args,
                 const TempFolder& scratch, const ChildOptions& options) {
  const std::string outPath = OutPath(scratch);
  const std::string errPath = ErrPath(scratch);
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  ExecChild(program, args, OpenTarget(options.keepStdout, outPath),
            OpenTarget(options.keepStderr, errPath), options);
}

pid_t StartChildOnPipe(const std::string& program, const std::vector<std::string>& args, int piped,
                       const std::string& otherPath, int* pipeEnd, const ChildOptions& options) {
  // Close-on-exec, so that no other child holds the writing end open and
  // the reader sees the end when this child is gone (dup2 clears the flag
  // on the child's own stream).
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int other = OpenTarget(true, otherPath);
    const int writing = ends[1];
    ExecChild(program, args, piped == STDOUT_FILENO ? writing : other,
              piped == STDOUT_FILENO ? other : writing, options);
  }
  ::close(ends[1]);
  if (pid < 0) {
    ::close(ends[0]);
    return pid;
  }
  *pipeEnd = ends[0];
  return pid;
}

ChildOutcome WaitChild(pid_t pid, const TempFolder& scratch, const ChildOptions& options) {
  ChildOutcome outcome;
  int status = 0;
  rusage usage{};
  pid_t waited = -1;
  if (pid > 0 && options.timeLimitSeconds > 0) {
    // Polled: a child that hangs ends at the limit, one that ends is seen
    // within a few milliseconds.
    const auto due =
        std::chrono::steady_clock::now() + std::chrono::seconds(options.timeLimitSeconds);
    while ((waited = ::wait4(pid, &status, WNOHANG, &usage)) == 0) {
      if (std::chrono::steady_clock::now() >= due) {
        ::kill(pid, SIGKILL);
        outcome.timedOut = true;
        waited = -1;
        break;
      }
      ::usleep(2000);
    }
  }
  if (pid > 0 && waited != pid) waited = ::wait4(pid, &status, 0, &usage);
  if (pid > 0 && waited == pid) {
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    outcome.peakKib = usage.ru_maxrss;
  }
  if (options.keepStdout) outcome.out = Take(OutPath(scratch));
  if (options.keepStderr) outcome.err = Take(ErrPath(scratch));
  return outcome;
}

ChildOutcome RunChild(const std::string& program, const std::vector<std::string>& args,
                      const TempFolder& scratch, const ChildOptions& options) {
  return WaitChild(StartChild(program, args, scratch, options), scratch, options);
}

ChildOutcome RunChild(const std::string& program, const std::vector<std::string>& args,
                      const TempFolder& scratch, const std::function<void()>& setup) {
  ChildOptions options;
  options.setup = setup;
  return RunChild(program, args, scratch, options);
}

void LimitChild(int resource, rlim_t value) {
  // Soft and hard limit are equal, so an unprivileged program cannot raise its own again.
  const rlimit limit{value, value};
  if (::setrlimit(resource, &limit) != 0) ::_exit(96);
}

}  // namespace velk::testing
