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

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

pid_t Start(const std::vector<std::string>& args) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int devNull = ::open("/dev/null", O_WRONLY);
  ::dup2(devNull, 1);
  ::dup2(devNull, 2);
  std::vector<char*> argv;
  std::string program = VELK_SCAN_PATH;
  argv.push_back(program.data());
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  ::_exit(98);
}

// -signal, or the exit status.
int Finish(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

class Folder {
 public:
  Folder() {
    std::string name = (fs::temp_directory_path() / "velk-resume-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) std::abort();
    path_ = name;
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

TEST(ResumedScan, KilledAtTwentySeededMomentsEndsAsTheUndisturbedRun) {
  Folder reference, killed;
  const std::vector<std::string> range = {"--from", "1",         "--to", "1000000000",
                                          "-q",     "--threads", "4"};
  auto with = [&](const fs::path& dir, bool resume) {
    std::vector<std::string> args = range;
    args.insert(args.end(), {"--dir", dir.string()});
    if (resume) args.push_back("--resume");
    return args;
  };
  const auto begin = std::chrono::steady_clock::now();
  ASSERT_EQ(Finish(Start(with(reference.path(), false))), 0);
  const auto undisturbed = std::chrono::steady_clock::now() - begin;
  const std::string whole = ReadAll(reference.path() / "PSQP-1.txt");
  ASSERT_GT(whole.size(), 1000000u);

  // Each resumed run is killed somewhere in the time its part of the range
  // would take, so that most kills land in a run with work left.
  std::mt19937_64 random(20261222);
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(undisturbed).count();
  std::uniform_real_distribution<double> share(0.02, 1.0);
  const fs::path file = killed.path() / "PSQP-1.txt";
  int kills = 0;
  for (int round = 0; round < 20; ++round) {
    const std::string before = ReadAll(file);
    // The lines hold squares up to about n after n^(1/2) lines.
    const double lines = static_cast<double>(std::count(before.begin(), before.end(), '\n'));
    const double left = std::max(0.05, 1.0 - lines * lines / 1e9);
    const pid_t pid = Start(with(killed.path(), true));
    std::this_thread::sleep_for(std::chrono::microseconds(
        static_cast<long>(share(random) * left * static_cast<double>(span))));
    ::kill(pid, SIGKILL);
    const int status = Finish(pid);
    ASSERT_TRUE(status == -SIGKILL || status == 0) << "round " << round << ": status " << status;
    kills += status == -SIGKILL ? 1 : 0;
    // Whatever was left is the start of the undisturbed file, but for a
    // torn last line.
    const std::string got = ReadAll(file);
    const std::size_t wholeLines = got.rfind("\r\n");
    const std::size_t keep = wholeLines == std::string::npos ? 0 : wholeLines + 2;
    ASSERT_EQ(got.compare(0, keep, whole, 0, keep), 0) << "round " << round;
  }
  EXPECT_GE(kills, 10);
  ASSERT_EQ(Finish(Start(with(killed.path(), true))), 0);
  EXPECT_EQ(ReadAll(file), whole);
}

}  // namespace
