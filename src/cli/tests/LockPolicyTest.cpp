// A file system without file locks (an NFS mount without its lock service,
// some FUSE file systems) for every run that writes a results file: a fresh
// start, over a free name and over an earlier file, a resume and a join are
// each refused with the same reason, and leave the folder as it was. This
// executable links with --wrap=flock: the wrapper passes every call through
// unless a test has armed the errno that such a file system answers.
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/file.h>

#include <algorithm>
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

// What the reason of every refusal says about such a file system.
constexpr const char* kNoLocks = "cannot lock files";

// Writes the results files the tests start from with the real command
// (without the wrapper, which this process alone has).
void Scan(const TempFolder& folder, std::vector<std::string> args) {
  const TempFolder scratch;
  args.insert(args.end(), {"--dir", folder.Path(), "-q", "--summary=none"});
  const testing::ChildOutcome r = testing::RunChild(VELK_SCAN_COMMAND, args, scratch);
  ASSERT_EQ(r.status, 0) << r.err;
}

// The errnos that file systems without locks answer flock with.
class NoLocks : public ::testing::TestWithParam<int> {
 protected:
  void TearDown() override { gFlockError = 0; }
  void Arm() { gFlockError = GetParam(); }
};

TEST_P(NoLocks, AFreshStartIsRefusedAndCreatesNothing) {
  const TempFolder folder;
  const std::string path = folder.File("PSQP-1.txt");
  Arm();
  ResultsFile file;
  const Result<> created = file.CreateFresh(path, ResultsFile(), EarlierFile::kKeepNumberedBackup);
  ASSERT_FALSE(created);
  EXPECT_NE(created.reason().find(kNoLocks), std::string::npos) << created.reason();
  EXPECT_FALSE(file.IsOpen());
  EXPECT_TRUE(folder.Entries().empty());  // no file, no temporary
}

TEST_P(NoLocks, AFreshStartOverAnEarlierFileIsRefusedAndKeepsIt) {
  const TempFolder folder;
  Scan(folder, {"--from", "1", "--to", "1000"});
  const std::string path = folder.File("PSQP-1.txt");
  const std::string before = ReadFile(path);
  ASSERT_FALSE(before.empty());
  for (const EarlierFile earlier : {EarlierFile::kReplace, EarlierFile::kKeepNumberedBackup}) {
    SCOPED_TRACE(earlier == EarlierFile::kReplace ? "replace" : "keep a numbered backup");
    Arm();
    ResultsFile file;
    const Result<> created = file.CreateFresh(path, ResultsFile(), earlier);
    gFlockError = 0;
    ASSERT_FALSE(created);
    EXPECT_NE(created.reason().find(kNoLocks), std::string::npos) << created.reason();
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"PSQP-1.txt"});
  }
}

TEST_P(NoLocks, AResumeIsRefusedAndLeavesTheFileUncut) {
  const TempFolder folder;
  Scan(folder, {"--from", "1", "--to", "100000"});
  const std::string path = folder.File("PSQP-1.txt");
  // A kill inside a write: the file ends in a part of a line, which a
  // resume would cut.
  const std::string whole = ReadFile(path);
  const std::string torn = whole.substr(0, whole.size() / 2 + 3);
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(torn.size())), 0);
  const Result<ResumePoint> point = ReadResumePoint(path, "1", "100000");
  ASSERT_TRUE(point) << point.reason();
  ASSERT_FALSE(point->fresh);
  ASSERT_LT(point->keepBytes, point->fileBytes);
  Arm();
  ScanState state;
  const Result<> prepared = PrepareResume(state, path, *point);
  ASSERT_FALSE(prepared);
  EXPECT_EQ(prepared.failure().error, ENOLCK);
  EXPECT_NE(prepared.reason().find(kNoLocks), std::string::npos) << prepared.reason();
  EXPECT_FALSE(state.FileNo.IsOpen());
  EXPECT_EQ(ReadFile(path), torn);
}

TEST_P(NoLocks, AJoinIsRefusedAndWritesNothing) {
  const TempFolder pieces;
  Scan(pieces, {"--from", "1", "--to", "100000", "--part", "1/2"});
  Scan(pieces, {"--from", "1", "--to", "100000", "--part", "2/2"});
  const TempFolder out;
  ASSERT_TRUE(JoinPieces("1", "100000", 2, pieces.Path(), out.Path()));  // the control
  const std::string joined = ReadFile(out.File("PSQP-1.txt"));
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "over the joined file of before" : "into an empty folder");
    const TempFolder into;
    if (earlier) {
      ASSERT_TRUE(JoinPieces("1", "100000", 2, pieces.Path(), into.Path()));
    }
    Arm();
    const Result<JoinedFile> join = JoinPieces("1", "100000", 2, pieces.Path(), into.Path());
    gFlockError = 0;
    ASSERT_FALSE(join);
    EXPECT_EQ(join.failure().error, ENOLCK);
    EXPECT_NE(join.reason().find(kNoLocks), std::string::npos) << join.reason();
    if (earlier) {
      EXPECT_EQ(ReadFile(into.File("PSQP-1.txt")), joined);
      EXPECT_EQ(into.Entries(), std::vector<std::string>{"PSQP-1.txt"});
    } else {
      EXPECT_TRUE(into.Entries().empty());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Errnos, NoLocks, ::testing::Values(ENOLCK, EOPNOTSUPP, EINVAL),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == ENOLCK       ? "ENOLCK"
                                              : info.param == EOPNOTSUPP ? "EOPNOTSUPP"
                                                                         : "EINVAL");
                         });

}  // namespace
}  // namespace velk
