// velk-scan --resume as a real process: a run killed with SIGKILL at seeded
// moments and resumed each time ends with the file of an undisturbed run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "testing/ChildRun.h"
#include "testing/TempFolder.h"

namespace {

namespace fs = std::filesystem;

using velk::testing::ReadFile;
using velk::testing::TempFolder;

// stdout and stderr on /dev/null: the runs are quiet, and the file is what
// is checked.
velk::testing::ChildOptions Quiet() {
  velk::testing::ChildOptions options;
  options.keepStderr = false;
  return options;
}

pid_t Start(const std::vector<std::string>& args, const TempFolder& scratch) {
  return velk::testing::StartChild(VELK_SCAN_PATH, args, scratch, Quiet());
}

// -signal, or the exit status.
int Finish(pid_t pid, const TempFolder& scratch) {
  return velk::testing::WaitChild(pid, scratch, Quiet()).status;
}

TEST(ResumedScan, KilledAtTwentySeededMomentsEndsAsTheUndisturbedRun) {
  TempFolder reference, killed, scratch;
  const std::vector<std::string> range = {"--from", "1",         "--to", "1000000000",
                                          "-q",     "--threads", "4"};
  auto with = [&](const TempFolder& dir, bool resume) {
    std::vector<std::string> args = range;
    args.insert(args.end(), {"--dir", dir.Path()});
    if (resume) args.push_back("--resume");
    return args;
  };
  ASSERT_EQ(Finish(Start(with(reference, false), scratch), scratch), 0);
  const std::string whole = ReadFile(reference.File("PSQP-1.txt"));
  ASSERT_GT(whole.size(), 1000000u);

  // The moments are seeded points of progress: each resumed run is killed
  // once the file has grown past the next of 20 sorted sizes (the first few
  // are 0, so those runs die while they start up or check the file).
  std::mt19937_64 random(20261222);
  std::uniform_int_distribution<std::size_t> size(1, whole.size() - 1);
  std::vector<std::size_t> moments(20);
  for (std::size_t i = 3; i < moments.size(); ++i) moments[i] = size(random);
  std::sort(moments.begin(), moments.end());
  const fs::path file = killed.File("PSQP-1.txt");
  int kills = 0;
  for (std::size_t round = 0; round < moments.size(); ++round) {
    const pid_t pid = Start(with(killed, true), scratch);
    std::error_code ec;
    int status = 0;
    bool exited = false;
    while (fs::file_size(file, ec) < moments[round] || ec) {
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        exited = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (!exited) {
      ::kill(pid, SIGKILL);
      status = Finish(pid, scratch);
      ASSERT_EQ(status, -SIGKILL) << "round " << round;
      ++kills;
    } else {
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
    }
    // Whatever was left is the start of the undisturbed file: its first
    // lines, the last of them maybe torn by a kill inside a write.
    const std::string got = ReadFile(file);
    ASSERT_LE(got.size(), whole.size()) << "round " << round;
    ASSERT_EQ(got.compare(0, got.size(), whole, 0, got.size()), 0) << "round " << round;
  }
  EXPECT_GE(kills, 15);
  ASSERT_EQ(Finish(Start(with(killed, true), scratch), scratch), 0);
  EXPECT_EQ(ReadFile(file), whole);
}

}  // namespace
