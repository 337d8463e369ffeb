// The window program started as the program starts (fds 0-2 taken, SIGXFSZ
// ignored, VelkApplication), driven by velk_window_probe on the offscreen
// platform, under a file-size limit, with closed standard descriptors, and
// with a handler that runs out of memory. The child keeps default signal
// dispositions: what happens about SIGXFSZ the program does itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "testing/ChildRun.h"
#include "testing/TempFolder.h"

namespace {

using velk::testing::ReadFile;
using velk::testing::TempFolder;

using Outcome = velk::testing::ChildOutcome;

// The probe under the offscreen platform, started as `velk` starts.
Outcome RunProbe(const std::vector<std::string>& args, const TempFolder& scratch,
                 const std::function<void()>& setup = {}) {
  return velk::testing::RunChild(VELK_WINDOW_PROBE, args, scratch, [&setup] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (setup) setup();
  });
}

std::vector<std::string> SaveArgs(const TempFolder& dir) {
  return {"save", dir.Path(), "1", "100000000"};
}

// The undisturbed results file of 1..10^8 from the window.
const std::string& Reference() {
  static const std::string* reference = [] {
    TempFolder dir, scratch;
    const Outcome o = RunProbe(SaveArgs(dir), scratch);
    EXPECT_EQ(o.status, 0) << o.err;
    return new std::string(ReadFile(dir.Path() + "/PSQP-1.txt"));
  }();
  return *reference;
}

testing::AssertionResult IsPrefix(const std::string& got, const std::string& whole) {
  if (got.size() <= whole.size() && whole.compare(0, got.size(), got) == 0) {
    return testing::AssertionSuccess();
  }
  std::size_t at = 0;
  while (at < got.size() && at < whole.size() && got[at] == whole[at]) ++at;
  return testing::AssertionFailure() << "differs at byte " << at << " of " << got.size();
}

TEST(WindowProcess, FileSizeLimitIsAFailedWriteWithWholeLines) {
  ASSERT_GT(Reference().size(), 300000u);
  constexpr rlim_t kLimit = 100000;
  TempFolder dir, scratch;
  const Outcome o =
      RunProbe(SaveArgs(dir), scratch, [] { velk::testing::LimitChild(RLIMIT_FSIZE, kLimit); });
  EXPECT_EQ(o.status, 1) << "killed by SIGXFSZ? " << o.err;
  EXPECT_NE(o.err.find("Could not write to the results file"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("File too large"), std::string::npos) << o.err;
  const std::string cut = ReadFile(dir.Path() + "/PSQP-1.txt");
  ASSERT_FALSE(cut.empty());
  EXPECT_LE(cut.size(), kLimit);
  EXPECT_EQ(cut.substr(cut.size() - 2), "\r\n") << "a torn line";
  EXPECT_TRUE(IsPrefix(cut, Reference()));
}

TEST(WindowProcess, ClosedStandardDescriptorsLeaveTheFileUndisturbed) {
  struct Case {
    const char* name;
    std::vector<int> closed;
  };
  const Case cases[] = {{"Stdin", {0}}, {"Stdout", {1}}, {"Stderr", {2}}, {"All", {0, 1, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir, scratch;
    const std::vector<int> closed = c.closed;
    const Outcome o = RunProbe(SaveArgs(dir), scratch, [closed] {
      for (int fd : closed) ::close(fd);
    });
    EXPECT_EQ(o.status, 0) << o.err;
    const std::string got = ReadFile(dir.Path() + "/PSQP-1.txt");
    EXPECT_EQ(got.size(), Reference().size());
    EXPECT_TRUE(got == Reference()) << "Qt's or the program's own output in the results file?";
  }
}

TEST(WindowProcess, OutOfMemoryInAHandlerIsAMessageAndStatus1) {
  TempFolder dir, scratch;
  const Outcome o = RunProbe({"oom", dir.Path()}, scratch);
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_NE(o.err.find("VELK ran out of memory"), std::string::npos) << o.err;
}

// Installed for all users, the program's folder is not writable: the start
// is refused with a message that says so and what to do instead.
TEST(WindowProcess, UnwritableFolderIsNamedWithWhatToDo) {
  const passwd* nobody = ::getpwnam("nobody");
  if (::geteuid() == 0 && nobody == nullptr) GTEST_SKIP() << "no unprivileged user to run as";
  TempFolder dir, scratch;
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0);
  const uid_t uid = nobody != nullptr ? nobody->pw_uid : 0;
  const gid_t gid = nobody != nullptr ? nobody->pw_gid : 0;
  const Outcome o = RunProbe(SaveArgs(dir), scratch, [uid, gid] {
    // As root the folder's mode would not bind: run as a user.
    if (::geteuid() == 0 && (::setgid(gid) != 0 || ::setuid(uid) != 0)) ::_exit(95);
  });
  ::chmod(dir.Path().c_str(), 0755);
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_NE(o.err.find("Permission denied"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("is not writable"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("untick \"Save to File\""), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("\"Export CSV...\" in the list's menu"), std::string::npos) << o.err;
}

// The program itself where no window can open: a plain message and status
// 1, not Qt's abort (status 134 and its advice to reinstall).
TEST(WindowProcess, NoDisplayIsAMessageAndStatus1) {
  const char* platforms[] = {"xcb", "wayland", "nonesuch", nullptr};
  for (const char* platform : platforms) {
    SCOPED_TRACE(platform != nullptr ? platform : "(Qt's default)");
    TempFolder scratch;
    const Outcome o = velk::testing::RunChild(VELK_PROGRAM, {}, scratch, [platform] {
      ::unsetenv("DISPLAY");
      ::unsetenv("WAYLAND_DISPLAY");
      if (platform != nullptr) {
        ::setenv("QT_QPA_PLATFORM", platform, 1);
      } else {
        ::unsetenv("QT_QPA_PLATFORM");
      }
    });
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_EQ(o.err.rfind("velk: the window cannot be opened: there is no display", 0), 0u)
        << o.err;
    EXPECT_NE(o.err.find("velk-scan runs the same scan"), std::string::npos) << o.err;
  }
}

}  // namespace
