// The rare answers of write(2) and linkat(2) that no test folder gives on
// its own: a write interrupted by a signal or cut short, a file system
// without hard links (EPERM, as vfat and many network file systems say),
// and another run taking a backup number between the look and the link.
// This executable links with --wrap=write and --wrap=linkat: the wrappers
// below pass every call through unless a test has armed a fault.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <string>

#include "scan/NumberedBackup.h"
#include "scan/ResultsFile.h"
#include "scan/tests/ScanTestSupport.h"

extern "C" ssize_t __real_write(int fd, const void* data, size_t size);
extern "C" int __real_linkat(int fromDir, const char* from, int toDir, const char* to, int flags);

namespace {

// Armed by a test on its own thread, read by the calls it makes.
struct Faults {
  int interruptedWrites = 0;     // the next writes to a regular file fail with EINTR
  std::size_t mostPerWrite = 0;  // writes to a regular file take at most this many bytes
  int linkError = 0;             // linkat fails with this errno
  int takenLinkNames = 0;        // the next links find their new name taken first
};
Faults gFaults;

bool IsRegularFile(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

extern "C" ssize_t __wrap_write(int fd, const void* data, size_t size) {
  if (IsRegularFile(fd)) {
    if (gFaults.interruptedWrites > 0) {
      --gFaults.interruptedWrites;
      errno = EINTR;
      return -1;
    }
    if (gFaults.mostPerWrite > 0 && size > gFaults.mostPerWrite) size = gFaults.mostPerWrite;
  }
  return __real_write(fd, data, size);
}

extern "C" int __wrap_linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
  if (gFaults.linkError != 0) {
    errno = gFaults.linkError;
    return -1;
  }
  if (gFaults.takenLinkNames > 0) {
    // Another run's backup appears under the name just before the link.
    --gFaults.takenLinkNames;
    std::ofstream(to) << "another run's backup\r\n";
  }
  return __real_linkat(fromDir, from, toDir, to, flags);
}

namespace velk {
namespace {

using testing::FileText;
using testing::LinesUpTo;
using testing::ReadFile;
using testing::TempFolder;

class WrappedCalls : public ::testing::Test {
 protected:
  void TearDown() override { gFaults = Faults{}; }
};

// A write interrupted before it wrote anything, or one that wrote part of
// the batch, is a reason to go on writing, not a failed write: the batch
// reaches the file whole.
TEST_F(WrappedCalls, InterruptedAndShortWritesGoOn) {
  struct Case {
    const char* name;
    int interrupted;
    std::size_t mostPerWrite;
  };
  const Case cases[] = {
      {"Interrupted", 3, 0},
      {"Short", 0, 7},
      {"InterruptedAndShort", 2, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string path = folder.File("PSQP-1.txt");
    ResultsFile file;
    ASSERT_TRUE(file.OpenAppend(path).ok());
    for (const std::string& line : LinesUpTo(5)) file.Append(line);
    gFaults.interruptedWrites = c.interrupted;
    gFaults.mostPerWrite = c.mostPerWrite;
    const WriteFailure failure = file.Flush();
    gFaults = Faults{};
    EXPECT_EQ(failure.error, 0) << std::strerror(failure.error);
    EXPECT_EQ(ReadFile(path), FileText(LinesUpTo(5)));
    file.Close();
  }
}

// Where the file system has no hard links the earlier file is renamed to
// its backup name instead, and the name is free for the fresh file.
TEST_F(WrappedCalls, NoHardLinksMeansARename) {
  for (const int error : {EPERM, EOPNOTSUPP, EMLINK}) {
    SCOPED_TRACE(std::strerror(error));
    TempFolder folder;
    const std::string path = folder.File("PSQP-1.txt");
    std::ofstream(path) << "earlier\r\n";
    gFaults.linkError = error;
    const Result<KeptBackup> kept = KeepNumberedBackup(path);
    gFaults = Faults{};
    ASSERT_TRUE(kept) << kept.reason();
    EXPECT_EQ(kept->path, path + ".~1~");
    EXPECT_TRUE(kept->moved);
    EXPECT_EQ(ReadFile(path + ".~1~"), "earlier\r\n");
    EXPECT_FALSE(testing::PathExists(path));
  }
}

// Other runs take the numbers between the look and the link: the next
// number is tried, and their backups are left as they are.
TEST_F(WrappedCalls, ATakenBackupNumberMovesOnToTheNext) {
  TempFolder folder;
  const std::string path = folder.File("PSQP-1.txt");
  std::ofstream(path) << "earlier\r\n";
  std::ofstream(path + ".~1~") << "first\r\n";
  gFaults.takenLinkNames = 2;
  const Result<KeptBackup> kept = KeepNumberedBackup(path);
  gFaults = Faults{};
  ASSERT_TRUE(kept) << kept.reason();
  EXPECT_EQ(kept->path, path + ".~4~");
  EXPECT_FALSE(kept->moved);
  EXPECT_EQ(ReadFile(path + ".~4~"), "earlier\r\n");
  EXPECT_EQ(ReadFile(path), "earlier\r\n");
  EXPECT_EQ(ReadFile(path + ".~1~"), "first\r\n");
  for (const char* taken : {".~2~", ".~3~"}) {
    EXPECT_EQ(ReadFile(path + taken), "another run's backup\r\n") << taken;
  }
}

}  // namespace
}  // namespace velk
