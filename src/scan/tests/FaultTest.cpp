// The faults mended in the scan: square test and exact counter near and
// above 10^15, unreadable or unsteppable ranges, unsafe file names, results
// files that cannot be made or written, passes after a completed one, and
// nested passes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "number/NumberText.h"
#include "scan/StepNumber.h"
#include "scan/tests/ScanTestSupport.h"
#include "testing/PrimeOracles.h"

namespace velk {
namespace {

using testing::DescribeState;
using testing::FileText;
using testing::InChild;
using testing::IsPrimeByDivision;
using testing::PathExists;
using testing::ReadFile;
using testing::ScanRun;
using testing::StepRig;
using testing::TempFolder;

using testing::kLines1To100;
using testing::LinesUpTo;
using testing::PausedThenResumedProblems;

std::string Head(const std::string& line, int columns) {
  std::size_t at = 0;
  std::size_t from = 0;
  for (int i = 0; i < columns; ++i) {
    at = line.find(" , ", from);
    if (at == std::string::npos) return line;
    from = at + 3;
  }
  return line.substr(0, at);
}

class FaultTest : public ::testing::TestWithParam<ScanPath> {
 protected:
  TempFolder folder_;
};

// A state in the middle of a run, just after the square (m-1)^2.
ScanState StateAfterSquare(std::uint64_t m) {
  ScanState state;
  state.LastSquare = Number::Double(static_cast<double>((m - 1) * (m - 1)));
  state.PrimeCount = Number::Int16(0);
  return state;
}

TEST(SquareTest, NeighboursOfLargeSquaresAreNotSquares) {
  // Under the 15-digit rounding of the root, 4*10^14 - 1 and 4*10^14 + 1
  // would both pass for squares.
  const std::uint64_t m = 20000000;
  ScanState state = StateAfterSquare(m);
  StepRig rig(state);
  // (The randomised test may give up on these numbers; the square test and
  // the line come before it.)
  StepNumber(state, rig.out, 4e14 - 1);
  EXPECT_EQ(rig.HandOver().ListCount(), 0);
  StepNumber(state, rig.out, 4e14);
  ASSERT_EQ(rig.HandOver().ListCount(), 1);
  EXPECT_EQ(Head(rig.sink.Lines()[0], 3), "400000000000000 , 39999999 , 0");
  StepNumber(state, rig.out, 4e14 + 1);
  EXPECT_EQ(rig.HandOver().ListCount(), 1);
  EXPECT_EQ(AsDouble(state.LastSquare), 4e14);
  EXPECT_EQ(state.StatusTail, "399999960000001 - 400000000000000: 39999999");
}

TEST(SquareTest, NumberAfterASquareIsFoundExactly) {
  // m^2 + 1 restarts the interval; m^2 + 2 does not (its n - 1 is no square).
  const std::uint64_t m = 20000000;
  ScanState state = StateAfterSquare(m);
  state.PrimeCount = Number::Int16(7);
  StepRig rig(state);
  StepNumber(state, rig.out, 4e14 + 2);
  EXPECT_EQ(AsDouble(state.LastSquare), static_cast<double>((m - 1) * (m - 1)));
  StepNumber(state, rig.out, 4e14 + 1);
  EXPECT_EQ(AsDouble(state.LastSquare), 4e14);
}

TEST(ExactCounter, SquaresAndPrimesAbove1e15) {
  const std::uint64_t m = 31622777;  // m^2 = 1000000025191729, 16 digits
  const std::uint64_t square = m * m;
  ScanState state = StateAfterSquare(m);
  state.PrimeCount = Number::Int16(5);
  StepRig rig(state);
  StepNumber(state, rig.out, static_cast<double>(square));
  ASSERT_EQ(rig.HandOver().ListCount(), 1);
  EXPECT_EQ(Head(rig.sink.Lines()[0], 3), "1000000025191729 , 63245553 , 5");
  EXPECT_EQ(state.StatusTail, "999999961946176 - 1000000025191729: 63245553");
  EXPECT_EQ(AsDouble(state.LastSquare), static_cast<double>(square));

  // The counter's decimal is exact for every integer the counter reaches;
  // the 15-digit rounding would make the first prime above 10^15 even.
  std::uint64_t p = 1000000000000001;
  while (!IsPrimeByDivision(p)) p += 2;
  const std::uint64_t exact[] = {p, 1125899906842624, 9007199254740991, square + 1};
  for (std::uint64_t v : exact) {
    SCOPED_TRACE(v);
    EXPECT_EQ(CounterDecimal(static_cast<double>(v)).ToString(), std::to_string(v));
  }
  EXPECT_EQ(CounterDecimal(0.1).ToString(), "0.1");
}

struct RefusalCase {
  const char* name;
  std::string from;
  std::string to;
};

TEST_P(FaultTest, RefusedRangesAndNamesChangeNothing) {
  const RefusalCase cases[] = {
      {"end at 2^53", "1", "9007199254740992"},
      {"end beyond 2^53", "1", "1e16"},
      {"end beyond the double range", "1", "1e400"},
      {"start beyond the double range", "1e400", "5"},
      {"start beyond the decimal range", "1e300", "1e301"},
      {"start below -2^53", "-1e16", "5"},
      {"slash", "1/../../x", "5"},
      {"NUL", std::string("1\0x", 3), "5"},
      {"name too long", "1" + std::string(251, 'x'), "5"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    { std::ofstream(folder.File("PSQP-1.txt"), std::ios::binary) << "keep\r\n"; }
    ScanRun run(c.from, c.to, folder.Path(), true);
    const PassResult r = run.Pass(GetParam());
    EXPECT_EQ(r.end, PassResult::End::kRefused);
    EXPECT_FALSE(r.message.empty());
    EXPECT_TRUE(run.window.RangeEnabled());
    EXPECT_TRUE(run.state.LastSquare.IsEmpty());
    EXPECT_TRUE(run.state.StartValue.IsEmpty());
    EXPECT_FALSE(run.state.FileNo.IsOpen());
    EXPECT_FALSE(run.state.PassRunning);
    EXPECT_EQ(run.window.SaveToFileTooltip(), "");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"PSQP-1.txt"});
    EXPECT_EQ(ReadFile(folder.File("PSQP-1.txt")), "keep\r\n");
  }
}

TEST_P(FaultTest, LongestNameThatFitsIsUsed) {
  const std::string from = "1" + std::string(245, 'x');  // "PSQP-" + 246 + ".txt" = 255
  ScanRun run(from, "10", folder_.Path(), true);
  ASSERT_EQ(run.Pass(GetParam()).end, PassResult::End::kFinished);
  EXPECT_EQ(ReadFile(folder_.File("PSQP-" + from + ".txt")), FileText(LinesUpTo(3)));
}

// "." and ".." read as 0 (the pass starts at 1) and name ordinary files in
// the folder: nothing is written anywhere else.
TEST_P(FaultTest, DotsNameOrdinaryFiles) {
  for (const std::string from : {".", ".."}) {
    SCOPED_TRACE(from);
    TempFolder folder;
    ScanRun run(from, "10", folder.Path(), true);
    ASSERT_EQ(run.Pass(GetParam()).end, PassResult::End::kFinished);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"PSQP-" + from + ".txt"});
    EXPECT_EQ(ReadFile(folder.File("PSQP-" + from + ".txt")), FileText(LinesUpTo(3)));
  }
}

TEST_P(FaultTest, ResultsFileThatCannotBeMadeRefusesTheStart) {
  struct Case {
    const char* name;
    std::string folder;
    bool makeFolderOfThatName;
    int err;
  };
  const Case cases[] = {
      {"missing folder", folder_.File("none"), false, ENOENT},
      {"folder of that name", folder_.Path(), true, EISDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.makeFolderOfThatName) {
      ASSERT_EQ(::mkdir(folder_.File("PSQP-1.txt").c_str(), 0700), 0);
    }
    ScanRun run("1", "100", c.folder, true);
    const PassResult r = run.Pass(GetParam());
    EXPECT_EQ(r.end, PassResult::End::kRefused);
    EXPECT_NE(r.message.find(c.folder + "/PSQP-1.txt"), std::string::npos) << r.message;
    EXPECT_NE(r.message.find(std::strerror(c.err)), std::string::npos) << r.message;
    EXPECT_TRUE(run.window.RangeEnabled());
    EXPECT_FALSE(run.state.StopRequested);
    EXPECT_TRUE(run.state.ResumeAt.IsEmpty());
    EXPECT_TRUE(run.state.LastSquare.IsEmpty());
    EXPECT_FALSE(run.state.FileNo.IsOpen());
    EXPECT_TRUE(run.window.Lines().empty());
  }
}

TEST_P(FaultTest, ReadOnlyFolderRefusesTheStart) {
  // Root writes anywhere: then the pass runs in a child as an ordinary user.
  ASSERT_EQ(::chmod(folder_.Path().c_str(), 0555), 0);
  const ScanPath path = GetParam();
  const std::string problems = InChild([&]() -> std::string {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      return "could not leave root";
    }
    ScanRun run("1", "100", folder_.Path(), true);
    const PassResult r = run.Pass(path);
    std::string found;
    if (r.end != PassResult::End::kRefused) found += "not refused; ";
    if (r.message.find(std::strerror(EACCES)) == std::string::npos) found += r.message + "; ";
    if (!run.window.RangeEnabled()) found += "range boxes disabled; ";
    if (run.state.FileNo.IsOpen()) found += "a file is open; ";
    return found;
  });
  ::chmod(folder_.Path().c_str(), 0700);
  EXPECT_EQ(problems, "");
  EXPECT_FALSE(PathExists(folder_.File("PSQP-1.txt")));
}

// In a child process: the file-size limit makes the write of a line fail
// part way. Returns "" when all went as it should, else what went wrong.
std::string WriteFailureScenario(ScanPath path, const std::string& dir, rlim_t limit,
                                 std::size_t linesBefore) {
  std::string problems;
  auto expect = [&](bool ok, const std::string& what) {
    if (!ok) problems += what + "; ";
  };
  const testing::FileSizeLimit small(limit);
  if (!small.ok()) return "setrlimit failed";

  ScanRun run("1", "100", dir, true);
  const std::string file = dir + "/PSQP-1.txt";
  PassResult r = run.Pass(path);
  expect(r.end == PassResult::End::kWriteFailed, "first pass did not end in a write failure");
  expect(r.message.find(file) != std::string::npos, "message lacks the path: " + r.message);
  expect(r.message.find(std::strerror(EFBIG)) != std::string::npos,
         "message lacks the reason: " + r.message);
  expect(ReadFile(file) == FileText(LinesUpTo(linesBefore)), "file is not the complete lines");
  expect(run.window.Lines() == LinesUpTo(linesBefore), "list differs from the file");
  expect(run.state.StopRequested, "StopRequested not set");
  expect(run.state.FileNo.IsOpen(), "file not kept open");
  // A write that failed before its first byte left the file as it was.
  expect(r.message.find("shorter") == std::string::npos,
         "the message says the file shrank: " + r.message);
  // The state is that of a pause just before the failed number.
  return problems + PausedThenResumedProblems(run, path, file, [&] { small.Lift(); });
}

TEST_P(FaultTest, FailedWriteStopsAndTheLineIsWrittenOnResume) {
  struct Case {
    rlim_t limit;
    std::size_t linesBefore;
  };
  // 27, 35 and 31 bytes for the first three lines: 100 cuts the fourth line
  // after 7 bytes; 10 fails the very first line.
  const Case cases[] = {{100, 3}, {10, 0}, {93, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    TempFolder folder;
    const ScanPath path = GetParam();
    EXPECT_EQ(
        InChild([&] { return WriteFailureScenario(path, folder.Path(), c.limit, c.linesBefore); }),
        "");
  }
}

// The list cut (the newest thousand entries of a list past its limit go)
// comes after the pending lines are written: when that write fails, the
// pass rewinds to a list that holds only what the file holds.
TEST_P(FaultTest, AFailedWriteAtTheListCutLeavesOnlyLinesOfTheFile) {
  const ScanPath path = GetParam();
  TempFolder folder;
  const std::string dir = folder.Path();
  EXPECT_EQ(InChild([&]() -> std::string {
              // The first lines fit; the cut comes at 36, with lines pending.
              const testing::FileSizeLimit small(93);
              if (!small.ok()) return "setrlimit failed";
              ScanRun run("1", "100000", dir, true, 1 << 16);
              for (int i = 0; i < 31995; ++i) run.window.AppendLine("old");
              const PassResult r = run.Pass(path);
              if (r.end != PassResult::End::kWriteFailed) return "no write failure";
              std::vector<std::string> lines;
              for (const std::string& line : run.window.Lines()) {
                if (line != "old") lines.push_back(line);
              }
              const std::string file = ReadFile(dir + "/PSQP-1.txt");
              if (FileText(lines) != file) {
                return "the list shows " + std::to_string(lines.size()) +
                       " lines, the file holds " + file;
              }
              return "";
            }),
            "");
}

// A failed write whose part of a line cannot be cut off (an append-only
// file refuses ftruncate) leaves that part at the end, and no later batch
// is written after it: every flush tries the cut first and fails again, so
// the file never holds a line glued to a torn one.
TEST(FaultTestTornTail, ABatchNeverFollowsAPartThatCouldNotBeCut) {
  TempFolder folder;
  const std::string file = folder.File("PSQP-1.txt");
  const std::string dir = folder.Path();
  const std::string problems = InChild([&]() -> std::string {
    ScanRun run("1", "100", dir, true);
    run.stopsAt = {20};
    if (run.Pass(ScanPath::kFast).end != PassResult::End::kStopped) return "no pause";
    const std::string command = "chattr +a '" + file + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) return "skip";
    struct stat st {};
    ::stat(file.c_str(), &st);
    std::string found;
    {
      // The next line (25's, 36 bytes) gets 10 bytes in.
      const testing::FileSizeLimit small(static_cast<rlim_t>(st.st_size) + 10);
      if (run.Pass(ScanPath::kFast).end != PassResult::End::kWriteFailed) found += "no failure; ";
      small.Lift();
    }
    for (int resume = 0; resume < 2; ++resume) {
      if (run.Pass(ScanPath::kFast).end != PassResult::End::kWriteFailed) {
        found += "a resume wrote after the torn part; ";
      }
    }
    const std::string text = ReadFile(file);
    const std::string whole = FileText(kLines1To100);
    if (text.size() != static_cast<std::size_t>(st.st_size) + 10 ||
        whole.compare(0, text.size(), text) != 0) {
      found += "file: " + text;
    }
    return found;
  });
  (void)!std::system(("chattr -a '" + file + "' 2>/dev/null").c_str());
  if (problems == "skip") GTEST_SKIP() << "no append-only files here (chattr +a needs privilege)";
  EXPECT_EQ(problems, "");
}

// A pass after a completed pass finds the results file closed: its lines go
// to the list only and the finished file stays as it is (no interval twice).
TEST_P(FaultTest, PassAfterACompletedPassLeavesTheFinishedFile) {
  ScanRun run("1", "50", folder_.Path(), true);
  ASSERT_EQ(run.Pass(GetParam()).end, PassResult::End::kFinished);
  ASSERT_FALSE(run.state.FileNo.IsOpen());
  // The click on "Pause" after the end of the range.
  run.state.StopRequested = true;
  ASSERT_EQ(run.Pass(GetParam()).end, PassResult::End::kFinished);
  const std::vector<std::string> once = LinesUpTo(7);
  std::vector<std::string> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(run.window.Lines(), twice);
  EXPECT_EQ(ReadFile(folder_.File("PSQP-1.txt")), FileText(once));
  EXPECT_FALSE(run.state.FileNo.IsOpen());
}

TEST_P(FaultTest, PassAfterACompletedResumedPassLeavesTheFinishedFile) {
  ScanRun run("1", "50", folder_.Path(), true);
  run.stopsAt = {30};
  ASSERT_EQ(run.Pass(GetParam()).end, PassResult::End::kStopped);
  ASSERT_EQ(run.Pass(GetParam()).end, PassResult::End::kFinished);
  run.state.StopRequested = true;
  ASSERT_EQ(run.Pass(GetParam()).end, PassResult::End::kFinished);
  // The third pass runs 31..50 again from LastSquare 49: at 36 the length
  // 36 - 49 is not positive, so only the line for 49 comes again.
  std::vector<std::string> expected = LinesUpTo(7);
  expected.push_back(kLines1To100[6]);
  EXPECT_EQ(run.window.Lines(), expected);
  EXPECT_EQ(ReadFile(folder_.File("PSQP-1.txt")), FileText(LinesUpTo(7)));
}

TEST_P(FaultTest, NestedPassIsRefusedAndChangesNothing) {
  ScanRun run("1", "100", folder_.Path(), true);
  std::vector<PassResult> nested;
  bool sameState = false;
  run.extraEvents = [&] {
    if (run.window.CurrentCounter() != 20 || !nested.empty()) return;
    run.state.StopRequested = true;
    const std::string before = DescribeState(run.state);
    nested.push_back(PD(run.state, run.request, run.window, run.control));
    sameState = before == DescribeState(run.state);
    run.state.StopRequested = false;
  };
  ASSERT_EQ(run.Pass(GetParam()).end, PassResult::End::kFinished);
  ASSERT_EQ(nested.size(), 1u);
  EXPECT_EQ(nested[0].end, PassResult::End::kRefused);
  EXPECT_TRUE(sameState);
  EXPECT_EQ(run.window.Lines(), kLines1To100);
  EXPECT_EQ(ReadFile(folder_.File("PSQP-1.txt")), FileText(kLines1To100));
  EXPECT_FALSE(run.state.PassRunning);
}

INSTANTIATE_TEST_SUITE_P(Paths, FaultTest, ::testing::Values(ScanPath::kFast, ScanPath::kPlain),
                         [](const auto& info) {
                           return info.param == ScanPath::kFast ? "Fast" : "Plain";
                         });

}  // namespace
}  // namespace velk
