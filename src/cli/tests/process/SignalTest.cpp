// velk-scan stopped by SIGINT, SIGTERM or SIGHUP as a real process with its
// stdout on a pipe. The moments are seeded counts of lines read from that
// pipe: the test then stops reading, so the scan is held up on its full
// pipe at a known place whatever the machine's speed.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "PipedScan.h"
#include "testing/TempFolder.h"

namespace {

using velk::testing::AwaitHeldOnPipe;
using velk::testing::Finish;
using velk::testing::ReadFile;
using velk::testing::ReadLines;
using velk::testing::ReadToEnd;
using velk::testing::RunOfferedCommand;
using velk::testing::StartPiped;
using velk::testing::TempFolder;
using velk::testing::WithoutCr;

// 1 .. 10^8: 10000 lines, about 440 KB on stdout, far more than the pipe
// and the printer's block hold (128 KiB, some 2700 lines), so the scan
// cannot run to the end while the test does not read.
constexpr std::size_t kLines = 10000;
const std::vector<std::string> kRange = {"--from", "1", "--to", "100000000"};

class StoppedScan : public testing::Test {
 protected:
  // The undisturbed file, made by the first test that runs; in SetUp, so
  // that a failed run fails the tests (a failed SetUpTestSuite would leave
  // them reported as skipped).
  void SetUp() override {
    if (reference_ != nullptr) return;
    TempFolder dir;
    std::vector<std::string> args = kRange;
    args.insert(args.end(), {"--dir", dir.Path(), "-q"});
    int out = -1;
    const pid_t pid = StartPiped(args, dir.File("stderr"), &out);
    std::string ignored;
    ReadToEnd(out, &ignored);
    ::close(out);
    ASSERT_EQ(Finish(pid), 0) << "the undisturbed run: " << ReadFile(dir.File("stderr"));
    reference_ = new std::string(ReadFile(dir.File("PSQP-1.txt")));
  }
  static void TearDownTestSuite() {
    delete reference_;
    reference_ = nullptr;
  }
  static const std::string& Reference() { return *reference_; }

  // The results file that a run with args left in dir holds whole lines of
  // the one-pass file, and the same run with --resume completes it.
  static void ExpectWholeLinesThatResume(const TempFolder& dir, std::vector<std::string> args) {
    const std::string file = ReadFile(dir.File("PSQP-1.txt"));
    if (!file.empty()) {
      EXPECT_EQ(file.substr(file.size() - 2), "\r\n") << "a torn line";
    }
    EXPECT_EQ(Reference().compare(0, file.size(), file), 0) << "not the one-pass lines";

    args.insert(args.end(), {"-q", "--resume"});
    int again = -1;
    const pid_t resumed = StartPiped(args, dir.File("stderr"), &again);
    std::string ignored;
    ReadToEnd(again, &ignored);
    ::close(again);
    ASSERT_EQ(Finish(resumed), 0) << ReadFile(dir.File("stderr"));
    EXPECT_EQ(ReadFile(dir.File("PSQP-1.txt")), Reference());
  }

 private:
  static std::string* reference_;
};

std::string* StoppedScan::reference_ = nullptr;

// The first signal: the pass stops after the current number; stdout holds
// exactly the lines of the file, whole; the message names the command that
// continues, and that command ends with the one-pass file.
TEST_F(StoppedScan, OneSignalKeepsStdoutAndFileAlikeAndResumes) {
  ASSERT_EQ(std::count(Reference().begin(), Reference().end(), '\n'), kLines);
  std::mt19937_64 random(20261225);
  // Fewer lines than the pipe and the printer's block could still take.
  std::uniform_int_distribution<std::size_t> moment(1, kLines - 4000);
  const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGINT};
  for (std::size_t round = 0; round < std::size(signals); ++round) {
    const int signal = signals[round];
    const std::size_t lines = moment(random);
    SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(lines) + " lines, " +
                 strsignal(signal));
    TempFolder dir;
    std::vector<std::string> args = kRange;
    args.insert(args.end(), {"--dir", dir.Path()});
    if (round % 2 == 1) args.insert(args.end(), {"--threads", "1"});
    int out = -1;
    const pid_t pid = StartPiped(args, dir.File("stderr"), &out);
    std::string printed;
    ReadLines(out, lines, &printed);
    ::kill(pid, signal);
    ReadToEnd(out, &printed);
    ::close(out);
    EXPECT_EQ(Finish(pid), 128 + signal);
    const std::string err = ReadFile(dir.File("stderr"));
    EXPECT_NE(err.find(std::string("velk-scan: stopped by SIG") + sigabbrev_np(signal)),
              std::string::npos)
        << err;

    const std::string file = ReadFile(dir.File("PSQP-1.txt"));
    ASSERT_GE(file.size(), 2u);
    EXPECT_EQ(file.substr(file.size() - 2), "\r\n");
    EXPECT_EQ(printed, WithoutCr(file)) << "stdout and the results file differ";
    EXPECT_EQ(Reference().compare(0, file.size(), file), 0) << "not the one-pass lines";
    EXPECT_LT(file.size(), Reference().size()) << "the pass ran to the end";

    ASSERT_EQ(RunOfferedCommand(err), 0) << err;
    EXPECT_EQ(ReadFile(dir.File("PSQP-1.txt")), Reference());
  }
}

// A second signal ends the program at once, without the message, but still
// with whole lines on stdout and in the file; --resume then completes.
TEST_F(StoppedScan, SecondSignalEndsAtOnceWithWholeLines) {
  std::mt19937_64 random(20261226);
  std::uniform_int_distribution<std::size_t> moment(1, kLines - 4000);
  const std::string oneLines = WithoutCr(Reference());
  for (int round = 0; round < 3; ++round) {
    const std::size_t lines = moment(random);
    SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(lines) + " lines");
    TempFolder dir;
    std::vector<std::string> args = kRange;
    args.insert(args.end(), {"--dir", dir.Path()});
    int out = -1;
    const pid_t pid = StartPiped(args, dir.File("stderr"), &out, {true});
    std::string printed;
    ReadLines(out, lines, &printed);
    // Held up on the full pipe, it cannot stop on its own before the second.
    AwaitHeldOnPipe(pid, out);
    ::kill(pid, SIGINT);
    ::kill(pid, SIGTERM);
    ReadToEnd(out, &printed);
    ::close(out);
    const int status = Finish(pid);
    EXPECT_TRUE(status == 128 + SIGINT || status == 128 + SIGTERM) << status;
    EXPECT_EQ(ReadFile(dir.File("stderr")).find("continue with"), std::string::npos);
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(printed.back(), '\n') << "a line cut on stdout";
    EXPECT_EQ(oneLines.compare(0, printed.size(), printed), 0) << "not the one-pass lines";

    ExpectWholeLinesThatResume(dir, args);
  }
}

// A reader that goes away (velk-scan | head -1): the next write ends the
// program by SIGPIPE, as any filter ends, which a shell reports as 141. The
// results file still holds whole lines, and --resume completes it.
TEST_F(StoppedScan, ReaderGoneEndsBySigpipeWithWholeLines) {
  TempFolder dir;
  std::vector<std::string> args = kRange;
  args.insert(args.end(), {"--dir", dir.Path()});
  int out = -1;
  const pid_t pid = StartPiped(args, dir.File("stderr"), &out, {true});
  std::string printed;
  ReadLines(out, 1, &printed);
  ::close(out);
  EXPECT_EQ(Finish(pid), -SIGPIPE) << ReadFile(dir.File("stderr"));
  ExpectWholeLinesThatResume(dir, args);
}

}  // namespace

namespace {

// The tids of the program's threads other than the main one.
std::vector<pid_t> OtherThreads(pid_t pid) {
  std::vector<pid_t> tids;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  if (DIR* dir = ::opendir(tasks.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const pid_t tid = static_cast<pid_t>(std::atoi(entry->d_name));
      if (tid > 0 && tid != pid) tids.push_back(tid);
    }
    ::closedir(dir);
  }
  return tids;
}

// A run held up on a full stdout pipe that nobody reads: a second signal
// ends it at once, with whole lines in the pipe and the second signal's
// status, also when the kernel hands both signals to a worker thread (they
// are passed on to the main thread, whose write they interrupt). Nothing is
// read after the signals. Each signal goes to one thread (tgkill), so
// the order in which they are handled is the order sent.
TEST(HeldOnAPipe, ASecondSignalEndsItAtOnceWithWholeLines) {
  const std::string oneLines = [] {
    TempFolder dir;
    std::vector<std::string> args = kRange;
    args.insert(args.end(), {"--dir", dir.Path(), "--no-save"});
    int out = -1;
    const pid_t pid = StartPiped(args, dir.File("stderr"), &out);
    std::string text;
    ReadToEnd(out, &text);
    ::close(out);
    return Finish(pid) == 0 ? text : std::string();
  }();
  ASSERT_EQ(std::count(oneLines.begin(), oneLines.end(), '\n'), kLines);
  std::mt19937_64 random(20270106);
  std::uniform_int_distribution<std::size_t> moment(1, kLines - 4000);
  for (const bool toAWorker : {false, true}) {
    for (int round = 0; round < 3; ++round) {
      const std::size_t lines = moment(random);
      SCOPED_TRACE(std::string(toAWorker ? "to a worker thread" : "to the main thread") +
                   ", round " + std::to_string(round) + ", " + std::to_string(lines) + " lines");
      TempFolder dir;
      // To 10^11: its first 10000 lines are those of 1 .. 10^8, and its
      // workers are still at work (a bounded way ahead) while it is held.
      const std::vector<std::string> args = {"--to", "1e11", "--dir", dir.Path(), "--threads", "4"};
      int out = -1;
      const pid_t pid = StartPiped(args, dir.File("stderr"), &out, {true});
      std::string printed;
      ReadLines(out, lines, &printed);
      AwaitHeldOnPipe(pid, out);
      const std::vector<pid_t> workers = OtherThreads(pid);
      ASSERT_TRUE(!toAWorker || !workers.empty()) << "no worker thread";
      for (const int signal : {SIGINT, SIGTERM}) {
        ::syscall(SYS_tgkill, pid, toAWorker ? workers.back() : pid, signal);
      }
      int status = 0;
      ASSERT_TRUE(velk::testing::EndsUnread(pid, 30, &status)) << "still held after two signals";
      EXPECT_EQ(status, 128 + SIGTERM);
      // What it wrote before it ended is still in the pipe.
      ReadToEnd(out, &printed);
      ::close(out);
      ASSERT_FALSE(printed.empty());
      EXPECT_EQ(printed.back(), '\n') << "a line cut on stdout";
      ASSERT_LT(printed.size(), oneLines.size());
      EXPECT_EQ(oneLines.compare(0, printed.size(), printed), 0) << "not the one-pass lines";
    }
  }
}

// A second signal while no report lines are being written ends the run at
// once too: here the run is held up writing its progress bar to a full
// stderr pipe (no report line to finish), with (after lines written to
// stdout, a file) and without lines (-q).
TEST(HeldOnAPipe, ASecondSignalOutsideAWriteOfLinesEndsItAtOnce) {
  for (const bool quiet : {true, false}) {
    SCOPED_TRACE(quiet ? "-q" : "lines on stdout");
    TempFolder dir;
    std::vector<std::string> args = {"--to",     "1e11",       "--dir",
                                     dir.Path(), "--progress", "--progress-every=0"};
    if (quiet) args.push_back("-q");
    int err = -1;
    const pid_t pid = StartPiped(args, dir.File("stdout"), &err, {true, STDERR_FILENO});
    AwaitHeldOnPipe(pid, err);
    ::syscall(SYS_tgkill, pid, pid, SIGINT);
    ::syscall(SYS_tgkill, pid, pid, SIGTERM);
    int status = 0;
    ASSERT_TRUE(velk::testing::EndsUnread(pid, 30, &status)) << "still held after two signals";
    EXPECT_EQ(status, 128 + SIGTERM);
    ::close(err);
  }
}

// A SIGHUP that was ignored when velk-scan started (nohup) stays ignored:
// a SIGINT after it is the first signal, which stops the pass and says so.
TEST(HeldOnAPipe, AnIgnoredHangupStaysIgnored) {
  TempFolder dir;
  std::vector<std::string> args = kRange;
  args.insert(args.end(), {"--dir", dir.Path()});
  int out = -1;
  velk::testing::PipedStart how;
  how.hangupIgnored = true;
  const pid_t pid = StartPiped(args, dir.File("stderr"), &out, how);
  std::string printed;
  ReadLines(out, 2000, &printed);
  AwaitHeldOnPipe(pid, out);
  ::kill(pid, SIGHUP);
  ::kill(pid, SIGINT);
  ReadToEnd(out, &printed);
  ::close(out);
  EXPECT_EQ(Finish(pid), 128 + SIGINT);
  const std::string err = ReadFile(dir.File("stderr"));
  EXPECT_NE(err.find("velk-scan: stopped by SIGINT after "), std::string::npos) << err;
}

}  // namespace

namespace {

// Work that is no pass has nothing to stop after: a signal to --plan, held
// up printing a long plan to a pipe that nobody reads, ends it at once
// with a message and 128 + the signal.
TEST(HeldOnAPipe, ASignalEndsAPlanWithAMessage) {
  TempFolder dir;
  int out = -1;
  const pid_t pid =
      StartPiped({"--from", "1", "--to", "1e15", "--plan", "1000000"}, dir.File("stderr"), &out);
  std::string printed;
  ReadLines(out, 1000, &printed);
  AwaitHeldOnPipe(pid, out);
  ::kill(pid, SIGTERM);
  int status = 0;
  ASSERT_TRUE(velk::testing::EndsUnread(pid, 30, &status)) << "still held after a signal";
  ::close(out);
  EXPECT_EQ(status, 128 + SIGTERM);
  EXPECT_EQ(ReadFile(dir.File("stderr")),
            "velk-scan: stopped by SIGTERM; the plan printed is not whole\n");
}

}  // namespace
