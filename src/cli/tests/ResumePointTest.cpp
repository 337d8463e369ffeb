// ResumePoint: a run cut off anywhere (also inside a line) and continued
// from its results file ends with the file of an undisturbed run; a file
// that cannot belong to the range is refused and left as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <ostream>
#include <random>
#include <string>

#include "cli/ResumePoint.h"
#include "scan/tests/ScanTestSupport.h"

namespace velk {
namespace {

using testing::ReadFile;
using testing::ScanRun;
using testing::TempFolder;

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

struct ResumeCase {
  const char* name;
  const char* from;
  const char* to;
  unsigned threads;
};

// Test names and messages show the case's name, not its bytes.
void PrintTo(const ResumeCase& c, std::ostream* os) {
  *os << c.name;
}

const ResumeCase kCases[] = {
    {"FromOne", "1", "2000000", 1},
    // From 2 (raised to 3) the first line is 4's; the end on a square is
    // where every piece of a plan ends.
    {"FromTwoToASquare", "2", "1000000", 2},
    {"FromAnEvenNonSquare", "1000", "2000000", 3},
    {"FromASquare", "1002001", "3000000", 8},
    {"AboveTenToTwelve", "1000000000000", "1000006000001", 15},
};

class ResumeRange : public ::testing::TestWithParam<ResumeCase> {
 protected:
  // One pass over the range (or its continuation) into folder's file.
  static PassResult Pass(const ResumeCase& c, const TempFolder& folder, const ResumePoint* point) {
    ScanRun run(c.from, c.to, folder.Path(), true, 1 << 16);
    run.request.threads.deciders = c.threads;
    const std::string path = folder.File(std::string("PSQP-") + c.from + ".txt");
    if (point != nullptr && !point->fresh) {
      const Result<> prepared = PrepareResume(run.state, path, *point);
      EXPECT_TRUE(prepared) << prepared.reason();
    }
    return run.ToEnd(ScanPath::kFast);
  }
};

TEST_P(ResumeRange, CutAnywhereAndContinuedEqualsTheUndisturbedFile) {
  const ResumeCase& c = GetParam();
  TempFolder reference;
  ASSERT_EQ(Pass(c, reference, nullptr).end, PassResult::End::kFinished);
  const std::string whole = ReadFile(reference.File(std::string("PSQP-") + c.from + ".txt"));
  ASSERT_GT(whole.size(), 40u);

  // Cut at no byte, at the end, at line ends and inside lines.
  std::mt19937_64 random(7);
  std::vector<std::size_t> cuts = {0, 1, whole.size()};
  cuts.push_back(whole.find("\r\n") + 2);
  cuts.push_back(whole.find("\r\n") + 1);  // between CR and LF
  for (int i = 0; i < 6; ++i) cuts.push_back(random() % whole.size());
  for (std::size_t cut : cuts) {
    SCOPED_TRACE("cut after byte " + std::to_string(cut));
    TempFolder folder;
    const std::string path = folder.File(std::string("PSQP-") + c.from + ".txt");
    WriteFile(path, whole.substr(0, cut));
    const auto point = ReadResumePoint(path, c.from, c.to);
    ASSERT_TRUE(point) << point.reason();
    EXPECT_LE(point->keepBytes, cut);
    EXPECT_EQ(point->fresh, whole.rfind("\r\n", cut >= 2 ? cut - 2 : 0) == std::string::npos ||
                                point->keepBytes == 0);
    if (point->fresh) std::remove(path.c_str());  // velk-scan starts afresh
    ASSERT_EQ(Pass(c, folder, &*point).end, PassResult::End::kFinished);
    EXPECT_EQ(ReadFile(path), whole);
  }
}

INSTANTIATE_TEST_SUITE_P(Ranges, ResumeRange, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ResumeCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(ResumePoint, AMissingFileIsAFreshStart) {
  TempFolder folder;
  const auto point = ReadResumePoint(folder.File("PSQP-1.txt"), "1", "100");
  ASSERT_TRUE(point) << point.reason();
  EXPECT_TRUE(point->fresh);
}

TEST(ResumePoint, TheLastSquareOfTheFile) {
  TempFolder folder;
  const std::string path = folder.File("PSQP-1.txt");
  WriteFile(path,
            testing::FileText({testing::kLines1To100.begin(), testing::kLines1To100.begin() + 4}) +
                "25 , 9 , 3 , 33");
  const auto point = ReadResumePoint(path, "1", "100");
  ASSERT_TRUE(point) << point.reason();
  EXPECT_FALSE(point->fresh);
  EXPECT_EQ(point->lines, 4u);
  EXPECT_EQ(point->lastSquare, 16u);
  EXPECT_EQ(point->previousSquare, 9u);
  EXPECT_EQ(
      point->keepBytes,
      testing::FileText({testing::kLines1To100.begin(), testing::kLines1To100.begin() + 4}).size());
}

// The status text a resumed run shows before its first new line is the one
// the undisturbed pass showed after the file's last line: the digits of a
// square from 10^15 too (where a double's text takes the exponent form),
// and of the pass's first interval, which opens at the decimal 0.
TEST(PrepareResume, ShowsTheStatusTextOfThePass) {
  struct Case {
    const char* name;
    const char* from;
    const char* to;  // a square: the file's last line closes it
  };
  const Case cases[] = {
      {"FirstInterval", "1", "1"},
      {"BelowTenToTwelve", "1", "1000000"},
      // The opening square below 10^15, the closing one above it.
      {"AcrossTenToFifteen", "999999961946177", "1000000025191729"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    ScanRun pass(c.from, c.to, folder.Path(), true, 1 << 16);
    pass.request.threads.deciders = 4;
    ASSERT_EQ(pass.ToEnd(ScanPath::kFast).end, PassResult::End::kFinished);
    ASSERT_FALSE(pass.state.StatusTail.empty());

    const std::string path = folder.File(std::string("PSQP-") + c.from + ".txt");
    const auto point = ReadResumePoint(path, c.from, c.to);
    ASSERT_TRUE(point) << point.reason();
    ASSERT_FALSE(point->fresh);
    ScanState resumed;
    resumed.SaveToFile = true;
    ASSERT_TRUE(PrepareResume(resumed, path, *point));
    EXPECT_EQ(resumed.StatusTail, pass.state.StatusTail);
  }
}

std::vector<std::string> Lines1To(std::size_t count) {
  return {testing::kLines1To100.begin(), testing::kLines1To100.begin() + static_cast<long>(count)};
}

std::string Lines(std::size_t first, std::size_t count) {
  return testing::FileText({testing::kLines1To100.begin() + static_cast<long>(first),
                            testing::kLines1To100.begin() + static_cast<long>(first + count)});
}

// What stands at the file's name but is no file a run wrote: a link
// (named as a link, also to a good file), a FIFO (refused at once, never
// waited on), a folder. Each is left as it is.
TEST(ResumePoint, WhatIsNoFileIsRefusedWithoutWaiting) {
  struct Case {
    const char* name;
    std::function<void(const std::string&, const TempFolder&)> make;
    const char* says;
  };
  const Case cases[] = {
      {"LinkToAGoodFile",
       [](const std::string& path, const TempFolder& folder) {
         WriteFile(folder.File("real.txt"), Lines(0, 3));
         ASSERT_EQ(::symlink(folder.File("real.txt").c_str(), path.c_str()), 0);
       },
       "is a symbolic link"},
      {"Fifo",
       [](const std::string& path, const TempFolder&) {
         ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
       },
       "is no regular file"},
      {"LinkToAFifo",
       [](const std::string& path, const TempFolder& folder) {
         ASSERT_EQ(::mkfifo(folder.File("fifo").c_str(), 0600), 0);
         ASSERT_EQ(::symlink(folder.File("fifo").c_str(), path.c_str()), 0);
       },
       "is a symbolic link"},
      {"Folder",
       [](const std::string& path, const TempFolder&) {
         ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
       },
       "is a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string path = folder.File("PSQP-1.txt");
    c.make(path, folder);
    // A hang here would be the fault: the child is ended by the alarm.
    const std::string error = testing::InChild([&] {
      ::alarm(20);
      const auto point = ReadResumePoint(path, "1", "100");
      return point ? std::string("accepted") : point.reason();
    });
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_NE(error.find(path), std::string::npos) << error;
  }
}

struct ForeignCase {
  const char* name;
  const char* from;
  const char* to;
  std::string text;
  const char* says;
};

// Test names and messages show the case's name, not its bytes.
void PrintTo(const ForeignCase& c, std::ostream* os) {
  *os << c.name;
}

class ResumeForeignFile : public ::testing::TestWithParam<ForeignCase> {};

TEST_P(ResumeForeignFile, IsRefusedAndLeftAsItWas) {
  const ForeignCase& c = GetParam();
  TempFolder folder;
  const std::string path = folder.File(std::string("PSQP-") + c.from + ".txt");
  WriteFile(path, c.text);
  const auto point = ReadResumePoint(path, c.from, c.to);
  EXPECT_FALSE(point);
  const std::string error = point ? std::string() : point.reason();
  EXPECT_NE(error.find(c.says), std::string::npos) << error;
  EXPECT_NE(error.find(path), std::string::npos) << error;
  EXPECT_EQ(ReadFile(path), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResumeForeignFile,
    ::testing::Values(
        // The run from 10 reports 25 first (16's interval began at 0).
        ForeignCase{"AnotherStart", "10", "100", Lines(0, 3),
                    "reports the square 1 where the run reports 25"},
        ForeignCase{"ALineMissing", "1", "100", Lines(0, 2) + Lines(3, 2),
                    "line 3 reports the square 16"},
        ForeignCase{"BeyondTheEnd", "1", "50", Lines(0, 8),
                    "line 8 reports the square 64 where the run reports nothing more"},
        ForeignCase{"NotReportLines", "1", "100", "Dear diary,\r\n", "line 1 is not a report line"},
        ForeignCase{"SixColumns", "1", "100", "1 , 1 , 0 , . , 0 , .\r\n", "not a report line"},
        ForeignCase{"ATornTailOfText", "1", "100", Lines(0, 2) + "hello",
                    "line 3 is not a report line"},
        ForeignCase{"WrongIntervalLength", "1", "100",
                    Lines(0, 1) + "4 , 4 , 2 , 50. , 1 , 25. , 1\r\n",
                    "line 2 reports an Interval Count of 4 where the run reports 3"},
        // Each figure after the first three follows from them: an edit of
        // any is found, the line named with what the run writes there.
        ForeignCase{"AnEditedRatio", "1", "100", Lines(0, 2) + "9 , 5 , 2 , 41. , 1 , 20. , 1\r\n",
                    "line 3 reads \"9 , 5 , 2 , 41. , 1 , 20. , 1\" where a square with that many "
                    "primes gives \"9 , 5 , 2 , 40. , 1 , 20. , 1\""},
        ForeignCase{"AnEditedDifference", "1", "100",
                    Lines(0, 4) + "25 , 9 , 3 , 33.33 , 1 , 11.11 , 3\r\n" + Lines(5, 1),
                    "line 5 reads"},
        ForeignCase{"AnEditedPrimeCount", "1", "100",
                    Lines(0, 1) + "4 , 3 , 3 , 66.67 , 1 , 33.33 , 1\r\n", "line 2 reads"},
        ForeignCase{"MorePrimesThanNumbers", "1", "100",
                    Lines(0, 1) + "4 , 3 , 4 , 133.33 , 1 , 33.33 , 3\r\n",
                    "line 2 reports 4 primes in an interval of 3 numbers"},
        ForeignCase{"ACrInsideALine", "1", "100",
                    Lines(0, 1) + "4 , 3 , 2 , 66.67\r, 1 , 33.33 , 1\r\n",
                    "line 2 holds a CR before its end"},
        ForeignCase{"ALineEndingInCrCrLf", "1", "100",
                    Lines(0, 2) + "16 , 7 , 2 , 28.57 , 1 , 14.29 , 1\r\r\n",
                    "line 3 holds a CR before its end"},
        ForeignCase{"LfOnlyLineEnds", "1", "100", testing::JoinLines(Lines1To(3), "\n"),
                    "line 1 ends in a line feed alone where the run ends every line in CR LF"},
        ForeignCase{"LfOnlyAfterCrLf", "1", "100", Lines(0, 2) + "9 , 5 , 2 , 40. , 1 , 20. , 1\n",
                    "line 3 ends in a line feed alone"}),
    [](const ::testing::TestParamInfo<ForeignCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velk

namespace velk {
namespace {

// The cut is never made on a file that another run holds or that changed
// after it was checked.
TEST(PrepareResume, LeavesAHeldOrChangedFileAsItIs) {
  const std::string lines =
      testing::FileText({testing::kLines1To100.begin(), testing::kLines1To100.begin() + 3});
  const std::string text = lines + "16 , 7";
  struct Case {
    const char* name;
    bool hold;
    const char* appendAfterRead;
    int error;
  };
  for (const Case& c : {Case{"HeldByAnotherRun", true, "", EWOULDBLOCK},
                        Case{"ChangedAfterTheCheck", false, " , 2", ESTALE}}) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string path = folder.File("PSQP-1.txt");
    WriteFile(path, text);
    const auto point = ReadResumePoint(path, "1", "100");
    ASSERT_TRUE(point) << point.reason();
    ResultsFile other;
    if (c.hold) {
      const Result<> opened = other.OpenAppend(path);
      ASSERT_TRUE(opened) << opened.reason();
    }
    WriteFile(path, text + c.appendAfterRead);
    ScanState state;
    const Result<> prepared = PrepareResume(state, path, *point);
    ASSERT_FALSE(prepared);
    EXPECT_EQ(prepared.failure().error, c.error);
    EXPECT_FALSE(state.FileNo.IsOpen());
    EXPECT_EQ(ReadFile(path), text + c.appendAfterRead);
  }
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

// A file is complete only when the line after its last one would lie beyond
// the range's end: a range that ends on a square and a file that stops
// right before that square's line (what --join must not take for a whole
// piece) is not, nor is an empty file of a range that reports a line.
TEST(ResumePoint, CompleteWhenTheNextLineLiesBeyondTheEnd) {
  struct Case {
    const char* name;
    const char* to;
    std::size_t lines;
    bool complete;
  };
  const Case cases[] = {
      {"EndsOnASquareWithItsLine", "100", 10, true},
      {"EndsOnASquareWithoutItsLine", "100", 9, false},
      {"EndsRightBeforeASquare", "99", 9, true},
      {"EndsRightAfterASquare", "101", 10, true},
      {"TwoLinesShort", "100", 8, false},
      {"NoLineOfARangeWithLines", "100", 0, false},
      {"NoLineOfARangeWithNone", "0", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string path = folder.File("PSQP-1.txt");
    WriteFile(path, testing::FileText(Lines1To(c.lines)));
    const auto point = ReadResumePoint(path, "1", c.to);
    ASSERT_TRUE(point) << point.reason();
    EXPECT_EQ(point->lines, c.lines);
    EXPECT_EQ(point->complete, c.complete);
  }
}

}  // namespace
}  // namespace velk
