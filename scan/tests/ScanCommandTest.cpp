// The batch command as a user runs it: arguments, exit status, stdout and
// the results file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "scan/tests/ScanTestSupport.h"

namespace velk {
namespace {

using testing::PathExists;
using testing::ReadFile;
using testing::TempFolder;

// The status stays -1 when the fork or wait fails or a signal ends the child, so it cannot match
// an exit status a test expects.
struct CommandResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the command in a child process with its output sent to two files in the work folder, waits
// for it, and returns what it left. Files, unlike pipes, cannot fill up and block the child while
// the parent waits. Both are removed before returning, so a later look at the folder's entries
// does not see them.
CommandResult RunCommand(const std::vector<std::string>& args, const TempFolder& work) {
  const std::string outPath = work.File("stdout");
  const std::string errPath = work.File("stderr");
  const pid_t child = ::fork();
  if (child == 0) {
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int in = ::open("/dev/null", O_RDONLY);
    // _exit skips the exit handlers and stdio buffers inherited from the test process. 127 differs
    // from the 0, 1 and 2 the tests expect, so a failed start shows up as a wrong status.
    if (out < 0 || err < 0 || in < 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    std::vector<char*> argv;
    std::string program = VELK_SCAN_COMMAND;
    argv.push_back(program.data());
    // execv takes pointers to mutable characters, so the arguments are copied first. The copies
    // must stay alive and unchanged while argv points into them, and the list must end in a null
    // pointer.
    std::vector<std::string> copies = args;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  CommandResult r;
  int status = 0;
  if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) {
    r.status = WEXITSTATUS(status);
  }
  r.out = ReadFile(outPath);
  r.err = ReadFile(errPath);
  ::unlink(outPath.c_str());
  ::unlink(errPath.c_str());
  return r;
}

// What the command writes to stdout for 1..100.
const std::string kOutput1To100 = testing::JoinLines(testing::kLines1To100, "\n");

// Turns the expected stdout text into the expected file text, since the results file ends its
// lines in CR LF: "1\n2\n" becomes "1\r\n2\r\n".
std::string WithCrLf(std::string text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

TEST(ScanCommand, BadArgumentsGiveOneLineTheHintAndStatus2) {
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"},  {"--from"}, {"--to"}, {"--dir"}, {"100"}, {"--from", "1", "--nosave"},
      {"--dir", ""}};
  for (const auto& args : cases) {
    SCOPED_TRACE(args.front());
    TempFolder work;
    const CommandResult r = RunCommand(args, work);
    EXPECT_EQ(r.status, 2);
    // Splits stderr at its first newline: the part before it is the error, and the rest must be
    // exactly the hint, so a second error line fails the test.
    const std::size_t firstEnd = r.err.find('\n');
    ASSERT_NE(firstEnd, std::string::npos) << r.err;
    EXPECT_EQ(r.err.rfind("velk-scan: ", 0), 0u) << r.err;
    EXPECT_EQ(r.err.substr(firstEnd + 1), "Try 'velk-scan --help'.\n");
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(work.Entries().empty()) << "no results file for a bad command line";
  }
}

TEST(ScanCommand, HelpAndVersionGoToStdoutWithStatus0) {
  struct Case {
    std::vector<std::string> args;
    const char* starts;
  };
  const Case cases[] = {
      {{"--help"}, "Usage: velk-scan"},
      {{"-h"}, "Usage: velk-scan"},
      {{"--version"}, "velk-scan " VELK_PROJECT_VERSION "\n"},
      {{"-V"}, "velk-scan " VELK_PROJECT_VERSION "\n"},
      // Help wins over the range: nothing is scanned.
      {{"--to", "100", "--help"}, "Usage: velk-scan"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    TempFolder work;
    const CommandResult r = RunCommand(c.args, work);
    EXPECT_EQ(r.status, 0);
    // rfind with position 0 can match only at the very start, so a result of 0 means that the
    // output begins with the text.
    EXPECT_EQ(r.out.rfind(c.starts, 0), 0u) << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(work.Entries().empty());
  }
}

// Quiet silences the report lines only; the file must still hold the full output, and stderr stays
// empty because it is not a terminal here.
TEST(ScanCommand, QuietPrintsNothingButWritesTheFile) {
  TempFolder work;
  const CommandResult r =
      RunCommand({"-q", "--from", "1", "--to", "100", "--dir", work.Path()}, work);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadFile(work.File("PSQP-1.txt")), WithCrLf(kOutput1To100));
}

TEST(ScanCommand, PrintsTheLinesAndWritesTheSameFile) {
  struct Case {
    std::vector<std::string> args;
    const char* file;
  };
  TempFolder work;
  const std::string dir = work.Path();
  // The three runs share one folder, and the first and last use the same file name, so the last
  // check passes only if the file is replaced, not appended to. The start is part of the name,
  // hence the double hyphen for -3, and starting there must add no lines to those of 1..100. The
  // last case holds the plain path to the same output as the fast one.
  const Case cases[] = {
      {{"--from", "1", "--to", "100", "--dir", dir}, "PSQP-1.txt"},
      {{"--from=-3", "--to=100", "--dir=" + dir}, "PSQP--3.txt"},
      {{"--from", "1", "--to", "100", "--dir", dir, "--plain"}, "PSQP-1.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const CommandResult r = RunCommand(c.args, work);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, kOutput1To100);
    EXPECT_EQ(ReadFile(work.File(c.file)), WithCrLf(kOutput1To100));
  }
}

TEST(ScanCommand, NoSaveWritesNoFile) {
  TempFolder work;
  const CommandResult r =
      RunCommand({"--from", "1", "--to", "100", "--dir", work.Path(), "--no-save"}, work);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kOutput1To100);
  EXPECT_TRUE(work.Entries().empty());
}

// These command lines parse, so the refusal comes from the pass and gives status 1, not the 2 of a
// usage error.
TEST(ScanCommand, RefusedRunsSayWhyAndFail) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  TempFolder work;
  // The start goes into the file name, which is why one with a slash is refused. The folder
  // "missing" is never created, so opening a file there must fail.
  const Case cases[] = {
      {{"--to", "1e400", "--dir", work.Path()}, "beyond the range"},
      {{"--to", "9007199254740992", "--dir", work.Path()}, "9007199254740992"},
      {{"--from", "a/b", "--dir", work.Path()}, "name of the results file"},
      {{"--dir", work.File("missing")}, "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    const CommandResult r = RunCommand(c.args, work);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // Checked once after all the runs: none of them may leave even an empty results file behind.
  EXPECT_TRUE(work.Entries().empty());
}

}  // namespace
}  // namespace velk
