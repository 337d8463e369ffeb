// The results file on real files in temporary folders: batched writes that
// reach the disk before the window can show them, a failed batch rewound to
// a pause before its first line, a kill that leaves only whole lines, the
// lock that keeps two runs off one file, the cut-back that never extends a
// file, symbolic links and control characters in messages.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "scan/tests/ScanTestSupport.h"

namespace velk {
namespace {

using testing::DescribeState;
using testing::FileText;
using testing::InChild;
using testing::kLines1To100;
using testing::LinesUpTo;
using testing::PathExists;
using testing::PausedThenResumedProblems;
using testing::ReadFile;
using testing::ScanRun;
using testing::TempFolder;

class ResultsFileTest : public ::testing::TestWithParam<ScanPath> {
 protected:
  TempFolder folder_;
};

// Whenever the window gets to handle its events, the file already holds
// every line of the list: with a yield after every number, and with yields
// that come only every few numbers (a batch of lines per write).
// With threads deciding ahead, also while the pass waits for them.
TEST_P(ResultsFileTest, FileHoldsTheListWheneverTheWindowRuns) {
  for (unsigned threads : {1u, 3u})
    for (int yieldEvery : {1, 7, 1000}) {
      SCOPED_TRACE("threads " + std::to_string(threads) + ", yield every " +
                   std::to_string(yieldEvery));
      TempFolder folder;
      ScanRun run("1", "100", folder.Path(), true, yieldEvery);
      run.request.threads.deciders = threads;
      run.request.threads.exactBlock = run.request.threads.probableBlock = 16;
      run.request.threads.checkpoint = 4;
      run.stopsAt = {50};
      int checks = 0;
      std::string mismatch;
      run.extraEvents = [&] {
        ++checks;
        if (ReadFile(folder.File("PSQP-1.txt")) != FileText(run.window.Lines())) {
          mismatch += "at " + std::to_string(run.window.CurrentCounter()) + "; ";
        }
      };
      ASSERT_EQ(run.ToEnd(GetParam()).end, PassResult::End::kFinished);
      EXPECT_EQ(mismatch, "");
      EXPECT_GT(checks, 0);
      EXPECT_EQ(ReadFile(folder.File("PSQP-1.txt")), FileText(kLines1To100));
    }
}

// In a child process (the file-size limit makes the write of a batch fail
// part way): the batch is taken back whole, the run stands as a pause just
// before the batch's first line, and the resume writes every line once.
std::string FailedBatchScenario(ScanPath path, unsigned threads, const std::string& dir,
                                int yieldEvery, rlim_t limit, std::size_t linesBefore) {
  std::string problems;
  auto expect = [&](bool ok, const std::string& what) {
    if (!ok) problems += what + "; ";
  };
  const testing::FileSizeLimit small(limit);
  if (!small.ok()) return "setrlimit failed";

  ScanRun run("1", "100", dir, true, yieldEvery);
  run.request.threads.deciders = threads;
  run.request.threads.exactBlock = run.request.threads.probableBlock = 16;
  run.request.threads.checkpoint = 4;
  const std::string file = dir + "/PSQP-1.txt";
  const PassResult r = run.Pass(path);
  expect(r.end == PassResult::End::kWriteFailed, "pass did not end in a write failure");
  expect(r.message.find(std::strerror(EFBIG)) != std::string::npos, "reason: " + r.message);
  // With threads, a wait for verdicts also lets the window run, and so
  // flushes, whenever the workers lag (a busy machine): batches may then be
  // smaller, and more whole lines than the single thread's may be on disk
  // before the batch that fails, never a line past the limit.
  const std::size_t kept = run.window.Lines().size();
  const bool keptFits = threads == 1 ? kept == linesBefore
                                     : kept >= linesBefore && kept < kLines1To100.size() &&
                                           FileText(LinesUpTo(kept)).size() <= limit;
  expect(keptFits, "list holds " + std::to_string(kept) + " lines, expected " +
                       std::to_string(linesBefore) +
                       (threads == 1 ? "" : " or more within the limit"));
  expect(run.window.Lines() == LinesUpTo(kept), "list is not the first lines");
  expect(ReadFile(file) == FileText(run.window.Lines()), "file is not the list");

  return problems + PausedThenResumedProblems(run, path, file, [&] { small.Lift(); });
}

TEST_P(ResultsFileTest, FailedBatchIsTakenBackAndWrittenOnResume) {
  struct Case {
    const char* name;
    int yieldEvery;
    rlim_t limit;
    std::size_t linesBefore;
  };
  // The first yield comes at 1, the next ones every yieldEvery numbers.
  // Yields at 1, 21, 41, ...: the first batch is line 1 (27 bytes), the
  // second the lines of 4, 9 and 16 (101 bytes), cut by the limit part way.
  // With a yield every 1000 numbers, the second batch holds lines 4 to 100
  // when the end of the range writes it.
  const Case cases[] = {
      {"SecondBatchCut", 20, 100, 1},
      {"SecondBatchNotStarted", 20, 27, 1},
      {"OneBatchCut", 1000, 150, 1},
  };
  for (unsigned threads : {1u, 3u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
      TempFolder folder;
      const ScanPath path = GetParam();
      EXPECT_EQ(InChild([&] {
                  return FailedBatchScenario(path, threads, folder.Path(), c.yieldEvery, c.limit,
                                             c.linesBefore);
                }),
                "");
    }
  }
}

// A kill in the middle of a pass leaves the first lines of the undisturbed
// run.
TEST(ResultsFileKill, KilledPassLeavesWholeFirstLines) {
  TempFolder reference;
  ScanRun full("1", "4000000", reference.Path(), false, 1000);
  ASSERT_EQ(full.Pass(ScanPath::kFast).end, PassResult::End::kFinished);

  TempFolder folder;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ScanRun run("1", "4000000", folder.Path(), true, 1000);
    // Slow events, so that the kill lands in the middle of the pass.
    run.extraEvents = [] { std::this_thread::sleep_for(std::chrono::microseconds(500)); };
    run.Pass(ScanPath::kFast);
    ::_exit(0);
  }
  // Kill once the pass has written a few batches (or after 10 s at most).
  const std::string file = folder.File("PSQP-1.txt");
  for (int i = 0; i < 2000; ++i) {
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0 && st.st_size > 300) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the pass ended before the kill";

  // The first lines of the undisturbed run; a kill inside a write may cut
  // the last of them short.
  const std::string text = ReadFile(file);
  const std::string whole = FileText(full.window.Lines());
  EXPECT_GT(text.size(), 0u);
  EXPECT_LT(text.size(), whole.size());
  EXPECT_EQ(text, whole.substr(0, text.size()));
}

// A second run on the file of a run that has it open is refused, and
// nothing is deleted; once the first run has closed it, a fresh start
// replaces it.
TEST_P(ResultsFileTest, SecondRunOnAnOpenFileIsRefused) {
  ScanRun first("1", "100", folder_.Path(), true);
  first.stopsAt = {50};
  ASSERT_EQ(first.Pass(GetParam()).end, PassResult::End::kStopped);
  const std::string file = folder_.File("PSQP-1.txt");
  struct stat before {};
  ASSERT_EQ(::lstat(file.c_str(), &before), 0);

  auto secondRun = [&]() -> std::string {
    ScanRun second("1", "100", folder_.Path(), true);
    const PassResult r = second.Pass(GetParam());
    std::string found;
    if (r.end != PassResult::End::kRefused) found += "not refused; ";
    if (r.message.find(file) == std::string::npos) found += "path missing: " + r.message + "; ";
    if (r.message.find("in use") == std::string::npos) found += "reason: " + r.message + "; ";
    if (second.state.FileNo.IsOpen()) found += "a file is open; ";
    if (!second.window.RangeEnabled()) found += "range boxes disabled; ";
    return found;
  };
  EXPECT_EQ(secondRun(), "") << "in the same process";
  EXPECT_EQ(InChild(secondRun), "") << "in another process";

  struct stat after {};
  ASSERT_EQ(::lstat(file.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(ReadFile(file), FileText(LinesUpTo(7)));

  ASSERT_EQ(first.Pass(GetParam()).end, PassResult::End::kFinished);
  EXPECT_EQ(ReadFile(file), FileText(kLines1To100));
  ScanRun third("1", "10", folder_.Path(), true);
  ASSERT_EQ(third.Pass(GetParam()).end, PassResult::End::kFinished);
  EXPECT_EQ(ReadFile(file), FileText(LinesUpTo(3)));
}

// A file that shrank under a paused run (cut by something else) gets no
// more lines: the next flush finds it changed and writes nothing, so no
// line follows the other writer's cut and nothing is extended.
TEST_P(ResultsFileTest, AFileCutUnderAPausedRunGetsNoMoreLines) {
  const ScanPath path = GetParam();
  const std::string dir = folder_.Path();
  ScanRun run("1", "100", dir, true);
  run.stopsAt = {50};
  ASSERT_EQ(run.Pass(path).end, PassResult::End::kStopped);
  const std::string file = dir + "/PSQP-1.txt";
  // 40 bytes: the first line (27 bytes) and part of the second.
  ASSERT_EQ(::truncate(file.c_str(), 40), 0);
  const std::string cut = ReadFile(file);
  const PassResult r = run.Pass(path);
  EXPECT_EQ(r.end, PassResult::End::kWriteFailed);
  EXPECT_TRUE(r.write.fileChanged);
  EXPECT_NE(r.message.find("was changed by something else"), std::string::npos) << r.message;
  EXPECT_EQ(ReadFile(file), cut);
  // A resume of the window finds it so again.
  EXPECT_EQ(run.Pass(path).end, PassResult::End::kWriteFailed);
  EXPECT_EQ(ReadFile(file), cut);
}

// A write into the file that keeps its size is told by the file's time.
TEST(ResultsFileChanged, AWriteOfTheSameSizeIsFound) {
  TempFolder folder;
  ScanRun run("1", "100", folder.Path(), true);
  run.stopsAt = {50};
  ASSERT_EQ(run.Pass(ScanPath::kFast).end, PassResult::End::kStopped);
  const std::string file = folder.File("PSQP-1.txt");
  const int fd = ::open(file.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, "7", 1, 0), 1);
  // A time apart from the run's own write, whatever the clock's tick.
  const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
  ASSERT_EQ(::futimens(fd, times), 0);
  ::close(fd);
  const PassResult r = run.Pass(ScanPath::kFast);
  EXPECT_EQ(r.end, PassResult::End::kWriteFailed);
  EXPECT_TRUE(r.write.fileChanged);
}

INSTANTIATE_TEST_SUITE_P(Paths, ResultsFileTest,
                         ::testing::Values(ScanPath::kFast, ScanPath::kPlain),
                         [](const auto& info) {
                           return info.param == ScanPath::kFast ? "Fast" : "Plain";
                         });

// Symbolic links named like the results file: a dangling one is refused and
// named as a link; one to an existing file is replaced, its target left.
TEST(ResultsFileLinks, LinksNamedLikeTheResultsFile) {
  TempFolder folder;
  TempFolder elsewhere;
  const std::string file = folder.File("PSQP-1.txt");

  ASSERT_EQ(::symlink(elsewhere.File("missing").c_str(), file.c_str()), 0);
  ScanRun dangling("1", "10", folder.Path(), true);
  const PassResult r = dangling.Pass(ScanPath::kFast);
  EXPECT_EQ(r.end, PassResult::End::kRefused);
  EXPECT_NE(r.message.find(file), std::string::npos) << r.message;
  EXPECT_NE(r.message.find("symbolic link"), std::string::npos) << r.message;
  EXPECT_FALSE(PathExists(elsewhere.File("missing")));
  struct stat st {};
  ASSERT_EQ(::lstat(file.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));

  ASSERT_EQ(::unlink(file.c_str()), 0);
  { std::ofstream(elsewhere.File("kept")) << "kept"; }
  ASSERT_EQ(::symlink(elsewhere.File("kept").c_str(), file.c_str()), 0);
  ScanRun live("1", "10", folder.Path(), true);
  ASSERT_EQ(live.Pass(ScanPath::kFast).end, PassResult::End::kFinished);
  ASSERT_EQ(::lstat(file.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(ReadFile(file), FileText(LinesUpTo(3)));
  EXPECT_EQ(ReadFile(elsewhere.File("kept")), "kept");
}

// Control characters of a typed text are shown escaped in the message;
// the file name would keep the text as typed.
TEST(ResultsFileMessages, ControlCharactersAreShownEscaped) {
  struct Case {
    const char* name;
    std::string from;
    std::string folder;  // "" for a folder that exists
    std::string shown;
  };
  TempFolder folder;
  const Case cases[] = {
      {"RefusedName", "1\n\x1b[31m/", "", "\"1\\n\\x1b[31m/\""},
      {"PathInAMissingFolder", "\t7", folder.File("none"), "PSQP-\\t7.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScanRun run(c.from, "10", c.folder.empty() ? folder.Path() : c.folder, true);
    const PassResult r = run.Pass(ScanPath::kFast);
    EXPECT_EQ(r.end, PassResult::End::kRefused);
    EXPECT_NE(r.message.find(c.shown), std::string::npos) << r.message;
    for (const char ch : r.message) {
      EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) << r.message;
    }
  }
}

// The name of the results file keeps the text as typed, control
// characters included.
TEST(ResultsFileMessages, FileNameKeepsTheTextAsTyped) {
  TempFolder folder;
  ScanRun run("\t7", "10", folder.Path(), true);
  ASSERT_EQ(run.Pass(ScanPath::kFast).end, PassResult::End::kFinished);
  EXPECT_TRUE(PathExists(folder.File("PSQP-\t7.txt")));
  EXPECT_EQ(run.window.SaveToFileTooltip(), folder.File("PSQP-\t7.txt"));
}

// A fresh start that keeps the earlier file: every earlier file that holds
// lines lives on under the next numbered backup name, byte for byte, and
// the fresh file holds only the new run's lines.
TEST(NumberedBackupStart, EarlierFilesAreKeptUnderTheNextNumber) {
  TempFolder folder;
  const std::string file = folder.File("PSQP-1.txt");
  auto freshRun = [&](const std::string& to) {
    ScanRun run("1", to, folder.Path(), true);
    run.request.onEarlierFile = EarlierFile::kKeepNumberedBackup;
    EXPECT_EQ(run.Pass(ScanPath::kFast).end, PassResult::End::kFinished);
    return run.state.FileNo.BackupPath();
  };
  EXPECT_EQ(freshRun("100"), "");  // nothing earlier
  const std::string hundred = ReadFile(file);
  EXPECT_EQ(freshRun("30"), file + ".~1~");
  EXPECT_EQ(ReadFile(file + ".~1~"), hundred);
  // The number after the highest, also past a gap; names that only look
  // alike do not count.
  for (const char* other : {".~7~", ".~07x~", ".~99~.txt", "x.~50~"}) {
    std::ofstream(file + other) << "x";
  }
  std::ofstream(folder.File("PSQP-10.txt.~40~")) << "x";
  const std::string thirty = ReadFile(file);
  EXPECT_EQ(freshRun("100"), file + ".~8~");
  EXPECT_EQ(ReadFile(file + ".~8~"), thirty);
  EXPECT_EQ(ReadFile(file + ".~1~"), hundred);
  EXPECT_EQ(ReadFile(file), FileText(kLines1To100));

  // An empty earlier file holds nothing to keep.
  TempFolder empty;
  ScanRun four("4", "4", empty.Path(), true);
  four.request.onEarlierFile = EarlierFile::kKeepNumberedBackup;
  ASSERT_EQ(four.Pass(ScanPath::kFast).end, PassResult::End::kFinished);
  ScanRun again("4", "4", empty.Path(), true);
  again.request.onEarlierFile = EarlierFile::kKeepNumberedBackup;
  ASSERT_EQ(again.Pass(ScanPath::kFast).end, PassResult::End::kFinished);
  EXPECT_EQ(again.state.FileNo.BackupPath(), "");
  EXPECT_FALSE(PathExists(empty.File("PSQP-4.txt.~1~")));

  // The default start still replaces the earlier file.
  ScanRun replace("1", "30", folder.Path(), true);
  ASSERT_EQ(replace.Pass(ScanPath::kFast).end, PassResult::End::kFinished);
  EXPECT_EQ(replace.state.FileNo.BackupPath(), "");
  EXPECT_FALSE(PathExists(file + ".~9~"));
}

// A symbolic link in the file's place is kept as the link, its target
// untouched; a refused start (the earlier file in use by another run)
// makes no backup.
TEST(NumberedBackupStart, LinksAndRefusals) {
  TempFolder folder;
  const std::string target = folder.File("elsewhere.txt");
  std::ofstream(target) << "lines\r\n";
  ASSERT_EQ(::symlink(target.c_str(), folder.File("PSQP-1.txt").c_str()), 0);
  ScanRun run("1", "30", folder.Path(), true);
  run.request.onEarlierFile = EarlierFile::kKeepNumberedBackup;
  ASSERT_EQ(run.Pass(ScanPath::kFast).end, PassResult::End::kFinished);
  struct stat st {};
  ASSERT_EQ(::lstat(folder.File("PSQP-1.txt.~1~").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadFile(target), "lines\r\n");

  ScanRun holder("1", "1000", folder.Path(), true);
  holder.stopsAt = {500};
  ASSERT_EQ(holder.Pass(ScanPath::kFast).end, PassResult::End::kStopped);  // keeps it open
  ScanRun second("1", "30", folder.Path(), true);
  second.request.onEarlierFile = EarlierFile::kKeepNumberedBackup;
  EXPECT_EQ(second.Pass(ScanPath::kFast).end, PassResult::End::kRefused);
  EXPECT_FALSE(PathExists(folder.File("PSQP-1.txt.~2~")));
}

// Lines still pending when the file is closed reach the disk: at Close, at
// destruction (the unwinding after an out-of-memory end) and when another
// file is moved over it.
TEST(ResultsFileClose, WritesThePendingLines) {
  struct Case {
    const char* name;
    void (*close)(ResultsFile&);
  };
  const Case cases[] = {
      {"Close", [](ResultsFile& file) { file.Close(); }},
      {"Destructor", [](ResultsFile& file) { ResultsFile gone(std::move(file)); }},
      {"MovedOver", [](ResultsFile& file) { file = ResultsFile(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string path = folder.File("PSQP-1.txt");
    ResultsFile file;
    ASSERT_TRUE(file.OpenAppend(path).ok());
    file.Append(kLines1To100[0]);
    file.Append(kLines1To100[1]);
    c.close(file);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(ReadFile(path), FileText(LinesUpTo(2)));
  }
}

// What a fresh start does with what it finds at the file's name, in each
// mode: the refusals leave the earlier file byte for byte, the others
// leave the new run's lines.
TEST(FreshStartModes, EarlierFilesByMode) {
  struct Case {
    const char* name;
    EarlierFile mode;
    std::string earlier;  // "" : an empty file; "-": none
    bool refused;
  };
  const Case cases[] = {
      {"ReplaceNone", EarlierFile::kReplace, "-", false},
      {"ReplaceLines", EarlierFile::kReplace, "old\r\n", false},
      {"RefuseNone", EarlierFile::kRefuseNonEmpty, "-", false},
      {"RefuseEmpty", EarlierFile::kRefuseNonEmpty, "", false},
      {"RefuseLines", EarlierFile::kRefuseNonEmpty, "old\r\n", true},
      {"RefuseTornLine", EarlierFile::kRefuseNonEmpty, "9 , 5", true},
      {"BackupLines", EarlierFile::kKeepNumberedBackup, "old\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string file = folder.File("PSQP-1.txt");
    if (c.earlier != "-") std::ofstream(file) << c.earlier;
    ScanRun run("1", "30", folder.Path(), true);
    run.request.onEarlierFile = c.mode;
    const PassResult r = run.Pass(ScanPath::kFast);
    if (c.refused) {
      EXPECT_EQ(r.end, PassResult::End::kRefused);
      EXPECT_EQ(r.error, EEXIST);
      EXPECT_NE(r.message.find("already holds results"), std::string::npos) << r.message;
      EXPECT_NE(r.message.find(file), std::string::npos) << r.message;
      EXPECT_EQ(ReadFile(file), c.earlier);
      EXPECT_FALSE(run.state.FileNo.IsOpen());
    } else {
      EXPECT_EQ(r.end, PassResult::End::kFinished) << r.message;
      EXPECT_EQ(ReadFile(file), FileText(LinesUpTo(5)));
    }
    const bool backup = c.mode == EarlierFile::kKeepNumberedBackup;
    EXPECT_EQ(PathExists(file + ".~1~"), backup);
    if (backup) {
      EXPECT_EQ(ReadFile(file + ".~1~"), c.earlier);
    }
    // Nothing else is left in the folder: no temporary file, no second copy.
    EXPECT_EQ(folder.Entries().size(), backup ? 2u : 1u);
  }
}

// A results file its user may not write is not replaced, even where the
// folder would let the user replace it (a 0444 file of another user in a
// 0777 folder): the start is refused and the file left as it is.
TEST(FreshStartModes, WriteProtectedFileIsLeftAlone) {
  TempFolder folder;
  const std::string file = folder.File("PSQP-1.txt");
  std::ofstream(file) << "theirs\r\n";
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  ASSERT_EQ(::chmod(folder.Path().c_str(), 0777), 0);
  const std::string dir = folder.Path();
  const std::string problems = InChild([&]() -> std::string {
    // As root the file's protection binds no one: run as another user.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return "setuid failed";
    ScanRun run("1", "30", dir, true);
    const PassResult r = run.Pass(ScanPath::kFast);
    std::string found;
    if (r.end != PassResult::End::kRefused) found += "not refused; ";
    if (r.message.find("write-protected") == std::string::npos) found += r.message + "; ";
    return found;
  });
  EXPECT_EQ(problems, "");
  EXPECT_EQ(ReadFile(file), "theirs\r\n");
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"PSQP-1.txt"});
}

// Temporary files that killed starts left behind go at the next fresh
// start in that folder; one that a run has locked (a start at work), one
// that holds anything and names that only look alike stay.
TEST(FreshStartModes, StaleTemporaryFilesAreRemoved) {
  TempFolder folder;
  const std::vector<std::string> stale = {".velk-results-0123456789", ".velk-results-zzzzzzzzzz"};
  const std::vector<std::string> kept = {".velk-results-lockedabcd", ".velk-results-holdsbytes",
                                         ".velk-results-short", ".velk-results-UPPERCASE0",
                                         "velk-results-0123456789"};
  for (const auto& name : stale) std::ofstream(folder.File(name));
  for (const auto& name : kept) std::ofstream(folder.File(name)) << (name == kept[1] ? "x" : "");
  const int locked = ::open(folder.File(kept[0]).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(locked, 0);
  // Another process's lock: flock locks of this process's own descriptions
  // would conflict just the same, but a child shows it is the run's lock.
  ASSERT_EQ(::flock(locked, LOCK_EX | LOCK_NB), 0);

  const std::string dir = folder.Path();
  EXPECT_EQ(InChild([&]() -> std::string {
              ScanRun run("1", "30", dir, true);
              return run.Pass(ScanPath::kFast).end == PassResult::End::kFinished ? "" : "refused";
            }),
            "");
  ::close(locked);
  for (const auto& name : stale) EXPECT_FALSE(PathExists(folder.File(name))) << name;
  for (const auto& name : kept) EXPECT_TRUE(PathExists(folder.File(name))) << name;
  EXPECT_EQ(ReadFile(folder.File("PSQP-1.txt")), FileText(LinesUpTo(5)));
}

}  // namespace
}  // namespace velk
