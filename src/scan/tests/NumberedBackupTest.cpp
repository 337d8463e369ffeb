// Numbered backups: which names count, the highest number, and a fresh
// start that finds a symbolic link to an empty file in the file's place.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "scan/NumberedBackup.h"
#include "scan/tests/ScanTestSupport.h"

namespace velk {
namespace {

using testing::FileText;
using testing::LinesUpTo;
using testing::ReadFile;
using testing::ScanRun;
using testing::TempFolder;

// Only "<name>.~N~" with N as GNU cp writes it (no sign, no leading zero,
// within an unsigned) counts; the next number is one above the highest,
// and the highest number there is stays the next (it never wraps to 0).
TEST(NumberedBackupNames, NextNumberFromTheNamesThatCount) {
  struct Case {
    const char* name;
    std::vector<std::string> suffixes;
    unsigned next;
  };
  const Case cases[] = {
      {"None", {}, 1},
      {"OneAndThree", {".~1~", ".~3~"}, 4},
      {"LeadingZeroDoesNotCount", {".~2~", ".~09~", ".~010~"}, 3},
      {"ZeroDoesNotCount", {".~0~"}, 1},
      {"SignsAndBlanksDoNotCount", {".~+7~", ".~-7~", ".~ 7~", ".~7 ~"}, 1},
      {"OtherShapesDoNotCount", {".~~", ".~5", "~5~", ".~5~x", ".~5x~"}, 1},
      {"BeyondAnUnsignedDoesNotCount", {".~1~", ".~4294967296~"}, 2},
      {"TheHighestStays", {".~1~", ".~4294967295~"}, 4294967295u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string file = folder.File("PSQP-1.txt");
    for (const std::string& suffix : c.suffixes) std::ofstream(file + suffix) << "x";
    EXPECT_EQ(NextBackupNumber(file), c.next);
  }
}

// A link to an empty file is kept as the link all the same: the fresh file
// takes the name, and the link (naming what the user chose) lives on under
// the backup name; its target is untouched.
TEST(NumberedBackupNames, LinkToAnEmptyFileIsKeptAsTheLink) {
  TempFolder folder;
  const std::string target = folder.File("chosen.txt");
  std::ofstream(target).close();
  const std::string file = folder.File("PSQP-1.txt");
  ASSERT_EQ(::symlink(target.c_str(), file.c_str()), 0);
  ScanRun run("1", "30", folder.Path(), true);
  run.request.onEarlierFile = EarlierFile::kKeepNumberedBackup;
  ASSERT_EQ(run.Pass(ScanPath::kFast).end, PassResult::End::kFinished);
  EXPECT_EQ(run.state.FileNo.BackupPath(), file + ".~1~");
  struct stat st {};
  ASSERT_EQ(::lstat((file + ".~1~").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::lstat(file.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(ReadFile(file), FileText(LinesUpTo(5)));
  EXPECT_EQ(ReadFile(target), "");
}

}  // namespace
}  // namespace velk
