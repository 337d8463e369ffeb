// A file system without file locks (an NFS mount without its lock service,
// some FUSE file systems) for every run that writes a results file: a fresh
// start, over a free name and over an earlier file, a resume and a join all
// go on without the lock, by the one rule, and write what they write
// elsewhere; velk-scan says so once. This executable links with
// --wrap=flock: the wrapper passes every call through unless a test has
// armed the errno that such a file system answers; velk-scan itself runs
// with a preloaded flock that answers ENOLCK.
#include <errno.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cli/JoinPieces.h"
#include "cli/ResumePoint.h"
#include "scan/ResultsFile.h"
#include "scan/ScanState.h"
#include "testing/ChildRun.h"
#include "testing/TempFolder.h"

extern "C" int __real_flock(int fd, int operation);

namespace {
int gFlockError = 0;  // armed by a test: every flock fails with it
}  // namespace

extern "C" int __wrap_flock(int fd, int operation) {
  if (gFlockError != 0) {
    errno = gFlockError;
    return -1;
  }
  return __real_flock(fd, operation);
}

namespace velk {
namespace {

using testing::ReadFile;
using testing::TempFolder;

// velk-scan run with `args` and --dir folder; without locks: with every
// flock answering ENOLCK.
testing::ChildOutcome Scan(const TempFolder& folder, std::vector<std::string> args,
                           bool withoutLocks = false) {
  const TempFolder scratch;
  args.insert(args.end(), {"--dir", folder.Path(), "-q", "--summary=none"});
  return testing::RunChild(VELK_SCAN_COMMAND, args, scratch, [withoutLocks] {
    if (!withoutLocks) return;
    ::setenv("LD_PRELOAD", VELK_FLOCK_WITHOUT_LOCKS, 1);
    // Under AddressSanitizer its runtime must come first otherwise.
    ::setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
  });
}

// Writes the results files the tests start from with the real command.
void ScanOrFail(const TempFolder& folder, const std::vector<std::string>& args) {
  const testing::ChildOutcome r = Scan(folder, args);
  ASSERT_EQ(r.status, 0) << r.err;
}

// The errnos that file systems without locks answer flock with.
class NoLocks : public ::testing::TestWithParam<int> {
 protected:
  void TearDown() override { gFlockError = 0; }
  void Arm() { gFlockError = GetParam(); }
};

TEST_P(NoLocks, AFreshStartGoesOnWithoutTheLock) {
  const TempFolder folder;
  const std::string path = folder.File("PSQP-1.txt");
  Arm();
  ResultsFile file;
  const Result<> created = file.CreateFresh(path, ResultsFile(), EarlierFile::kKeepNumberedBackup);
  ASSERT_TRUE(created) << created.reason();
  EXPECT_TRUE(file.WrittenUnlocked());
  file.Append("a line");
  EXPECT_FALSE(file.Flush());
  file.Close();
  EXPECT_EQ(ReadFile(path), "a line\r\n");
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"PSQP-1.txt"});  // no temporary left

  gFlockError = 0;  // the control: a file system with locks
  ResultsFile locked;
  ASSERT_TRUE(locked.CreateFresh(folder.File("PSQP-2.txt"), ResultsFile()));
  EXPECT_FALSE(locked.WrittenUnlocked());
}

TEST_P(NoLocks, AFreshStartOverAnEarlierFileKeepsItAsAlways) {
  const TempFolder folder;
  ScanOrFail(folder, {"--from", "1", "--to", "1000"});
  const std::string path = folder.File("PSQP-1.txt");
  const std::string earlier = ReadFile(path);
  ASSERT_FALSE(earlier.empty());
  Arm();
  ResultsFile refusing;
  const Result<> refused = refusing.CreateFresh(path, ResultsFile(), EarlierFile::kRefuseNonEmpty);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.failure().error, EEXIST);
  ResultsFile file;
  const Result<> created = file.CreateFresh(path, ResultsFile(), EarlierFile::kKeepNumberedBackup);
  ASSERT_TRUE(created) << created.reason();
  EXPECT_TRUE(file.WrittenUnlocked());
  EXPECT_EQ(file.BackupPath(), path + ".~1~");
  EXPECT_EQ(ReadFile(path + ".~1~"), earlier);
  EXPECT_EQ(ReadFile(path), "");
}

TEST_P(NoLocks, AResumeGoesOnWithoutTheLockAndCutsTheTornTail) {
  const TempFolder folder;
  ScanOrFail(folder, {"--from", "1", "--to", "100000"});
  const std::string path = folder.File("PSQP-1.txt");
  // A kill inside a write: the file ends in a part of a line.
  const std::string whole = ReadFile(path);
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(whole.size() / 2 + 3)), 0);
  const Result<ResumePoint> point = ReadResumePoint(path, "1", "100000");
  ASSERT_TRUE(point) << point.reason();
  ASSERT_FALSE(point->fresh);
  ASSERT_LT(point->keepBytes, point->fileBytes);
  Arm();
  ScanState state;
  const Result<> prepared = PrepareResume(state, path, *point);
  ASSERT_TRUE(prepared) << prepared.reason();
  EXPECT_TRUE(state.FileNo.WrittenUnlocked());
  EXPECT_EQ(ReadFile(path), whole.substr(0, point->keepBytes));
}

TEST_P(NoLocks, AJoinGoesOnWithoutTheLock) {
  const TempFolder pieces;
  ScanOrFail(pieces, {"--from", "1", "--to", "100000", "--part", "1/2"});
  ScanOrFail(pieces, {"--from", "1", "--to", "100000", "--part", "2/2"});
  const TempFolder reference;
  ScanOrFail(reference, {"--from", "1", "--to", "100000"});
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "over the joined file of before" : "into an empty folder");
    const TempFolder into;
    if (earlier) {
      ASSERT_TRUE(JoinPieces("1", "100000", 2, pieces.Path(), into.Path()));
    }
    Arm();
    const Result<JoinedFile> join = JoinPieces("1", "100000", 2, pieces.Path(), into.Path());
    gFlockError = 0;
    ASSERT_TRUE(join) << join.reason();
    EXPECT_TRUE(join->withoutLock);
    EXPECT_EQ(ReadFile(join->path), ReadFile(reference.File("PSQP-1.txt")));
    EXPECT_EQ(into.Entries(), std::vector<std::string>{"PSQP-1.txt"});
  }
}

INSTANTIATE_TEST_SUITE_P(Errnos, NoLocks, ::testing::Values(ENOLCK, EOPNOTSUPP, EINVAL),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == ENOLCK       ? "ENOLCK"
                                              : info.param == EOPNOTSUPP ? "EOPNOTSUPP"
                                                                         : "EINVAL");
                         });

// velk-scan on such a file system: a fresh start, a resume and a join all
// write the bytes of a run with locks, and each says once that it writes
// without the lock, naming the file.
TEST(NoLocksCommand, FreshStartResumeAndJoinWriteAndSaySoOnce) {
  const TempFolder reference;
  ScanOrFail(reference, {"--from", "1", "--to", "100000"});
  const std::string whole = ReadFile(reference.File("PSQP-1.txt"));
  const TempFolder folder;
  const std::string path = folder.File("PSQP-1.txt");
  const std::string warning = "the file system of " + path + " gives no file locks";
  const auto countOf = [](const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
      ++count;
    }
    return count;
  };

  const testing::ChildOutcome fresh = Scan(folder, {"--from", "1", "--to", "100000"}, true);
  EXPECT_EQ(fresh.status, 0) << fresh.err;
  EXPECT_EQ(countOf(fresh.err, warning), 1u) << fresh.err;
  EXPECT_EQ(ReadFile(path), whole);

  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(whole.size() / 3 + 5)), 0);
  const testing::ChildOutcome resumed =
      Scan(folder, {"--from", "1", "--to", "100000", "--resume"}, true);
  EXPECT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_EQ(countOf(resumed.err, warning), 1u) << resumed.err;
  EXPECT_EQ(ReadFile(path), whole);

  // A join says so of the joined file.
  const TempFolder pieces;
  ScanOrFail(pieces, {"--from", "1", "--to", "100000", "--part", "1/2"});
  ScanOrFail(pieces, {"--from", "1", "--to", "100000", "--part", "2/2"});
  const TempFolder into;
  const testing::ChildOutcome join =
      Scan(into, {"--from", "1", "--to", "100000", "--plan", "2", "--join", pieces.Path()}, true);
  EXPECT_EQ(join.status, 0) << join.err;
  const std::string joined = into.File("PSQP-1.txt");
  EXPECT_EQ(countOf(join.err, "the file system of " + joined + " gives no file locks"), 1u)
      << join.err;
  EXPECT_EQ(ReadFile(joined), whole);

  const testing::ChildOutcome locked =
      Scan(folder, {"--from", "1", "--to", "100000", "--overwrite"});
  EXPECT_EQ(locked.status, 0) << locked.err;
  EXPECT_EQ(countOf(locked.err, warning), 0u) << locked.err;
}

}  // namespace
}  // namespace velk
