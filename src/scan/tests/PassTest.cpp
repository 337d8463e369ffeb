// The pass as the user sees it: lines, status texts, file name and lifetime,
// pauses, the list cut.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "number/NumberText.h"
#include "scan/ListCut.h"
#include "scan/tests/ScanTestSupport.h"

namespace velk {
namespace {

using testing::FileText;
using testing::LinesUpTo;
using testing::PathExists;
using testing::ReadFile;
using testing::ScanRun;
using testing::TempFolder;

using testing::kLines1To100;

// Each TEST_P below runs once per ScanPath against the same literals, so both paths are held to
// the same lines, file bytes and state. googletest builds a new fixture for each run, so no file
// passes from one test to another through folder_.
class PassTest : public ::testing::TestWithParam<ScanPath> {
 protected:
  TempFolder folder_;
};

TEST_P(PassTest, OneToHundredGivesTheTenLinesInListAndFile) {
  ScanRun run("1", "100", folder_.Path(), true);
  ASSERT_EQ(run.Pass(GetParam()).end, PassResult::End::kFinished);
  EXPECT_EQ(run.window.Lines(), kLines1To100);
  EXPECT_EQ(ReadFile(folder_.File("PSQP-1.txt")), FileText(kLines1To100));
  // A finished pass has closed its file, while a paused one keeps it open for the resume
  // (PauseAndResumeContinueWithoutReopening).
  EXPECT_FALSE(run.state.FileNo.IsOpen());
  EXPECT_FALSE(run.window.RangeEnabled());
  EXPECT_EQ(run.window.SaveToFileTooltip(), folder_.File("PSQP-1.txt"));
  // Positions count from zero, so 9 is the tenth line, the one for 100, and no earlier line is
  // still selected.
  EXPECT_EQ(run.window.SelectedPositions(), std::vector<int>{9});
  EXPECT_EQ(run.state.StatusTail, "81 - 100: 19");
}

TEST_P(PassTest, StatusTextAndCurrentText) {
  struct Case {
    const char* to;
    const char* tail;
    const char* current;
  };
  // The two texts differ by one step at a square. When 16 is shown, its interval is not closed
  // yet, so the current text still carries 4 - 9, while the tail left after the step is 9 - 16.
  // Only at 17 do both agree. At 1 no interval has closed before, so nothing follows the number.
  const Case cases[] = {
      // txCurrent is set before the number is stepped.
      {"1", "0 - 1: 1", " 1   "},
      {"16", "9 - 16: 7", " 16   4 - 9: 5"},
      {"17", "9 - 16: 7", " 17   9 - 16: 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    ScanRun run("1", c.to, folder_.Path(), false);
    ASSERT_EQ(run.Pass(GetParam()).end, PassResult::End::kFinished);
    EXPECT_EQ(run.state.StatusTail, c.tail);
    EXPECT_EQ(run.window.CurrentText(), c.current);
  }
}

TEST_P(PassTest, FirstLineDependsOnTheStart) {
  struct Case {
    const char* from;
    const char* firstLine;
    double startValue;
  };
  // From 10 the start becomes 11, inside the interval of 16, which therefore gives no line; the
  // first whole interval is 16 to 25, with the primes 17, 19 and 23: 3 of 9 is 33.33. From 2 the
  // start becomes 3, so 2 is not counted and the line for 4 has one prime in a length of 4. From 4
  // the start becomes 5, directly after a square, and the interval of 9 is complete with 5 and 7.
  const Case cases[] = {
      {"10", "25 , 9 , 3 , 33.33 , 1 , 11.11 , 2", 11}, {"2", "4 , 4 , 1 , 25. , 1 , 25. , 0", 3},
      {"4", "9 , 5 , 2 , 40. , 1 , 20. , 1", 5},        {"-3", "1 , 1 , 0 , . , 0 , . , 0", -3},
      {"abc", "1 , 1 , 0 , . , 0 , . , 0", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    // A folder for each case, hiding folder_: the check for a single entry below would fail if the
    // files of earlier cases were still there.
    TempFolder folder;
    ScanRun run(c.from, "100", folder.Path(), true);
    ASSERT_EQ(run.Pass(GetParam()).end, PassResult::End::kFinished);
    ASSERT_FALSE(run.window.Lines().empty());
    EXPECT_EQ(run.window.Lines().front(), c.firstLine);
    // Wherever the pass starts, 81 to 100 is walked whole, so the last line is the same for all
    // the cases.
    EXPECT_EQ(run.window.Lines().back(), kLines1To100.back());
    EXPECT_EQ(AsDouble(run.state.StartValue), c.startValue);
    // The file is named by the text as typed.
    EXPECT_EQ(ReadFile(folder.File(std::string("PSQP-") + c.from + ".txt")),
              FileText(run.window.Lines()));
    EXPECT_EQ(folder.Entries().size(), 1u);
  }
}

TEST_P(PassTest, StartPastTheEndCreatesAnEmptyFile) {
  // The even start 4 is raised to 5, past the end, so no number is stepped; the file must be
  // created all the same.
  ScanRun run("4", "4", folder_.Path(), true);
  ASSERT_EQ(run.Pass(GetParam()).end, PassResult::End::kFinished);
  EXPECT_TRUE(run.window.Lines().empty());
  EXPECT_TRUE(PathExists(folder_.File("PSQP-4.txt")));
  EXPECT_EQ(ReadFile(folder_.File("PSQP-4.txt")), "");
  EXPECT_FALSE(run.state.FileNo.IsOpen());
}

TEST_P(PassTest, FreshStartReplacesAnOldFile) {
  {
    // The inner block closes the stream, so the old bytes are on disk before the pass opens the
    // same name.
    std::ofstream old(folder_.File("PSQP-1.txt"), std::ios::binary);
    old << "old content\r\n";
  }
  ScanRun run("1", "100", folder_.Path(), true);
  ASSERT_EQ(run.Pass(GetParam()).end, PassResult::End::kFinished);
  EXPECT_EQ(ReadFile(folder_.File("PSQP-1.txt")), FileText(kLines1To100));
}

TEST_P(PassTest, SavingOffTouchesNoFile) {
  {
    std::ofstream old(folder_.File("PSQP-1.txt"), std::ios::binary);
    old << "keep\r\n";
  }
  ScanRun run("1", "100", folder_.Path(), false);
  ASSERT_EQ(run.Pass(GetParam()).end, PassResult::End::kFinished);
  EXPECT_EQ(run.window.Lines(), kLines1To100);
  EXPECT_EQ(ReadFile(folder_.File("PSQP-1.txt")), "keep\r\n");
  // The old file is still the only entry, so the pass has not created one under another name
  // either.
  EXPECT_EQ(folder_.Entries().size(), 1u);
  EXPECT_FALSE(run.state.FileNo.IsOpen());
  EXPECT_EQ(run.window.SaveToFileTooltip(), "");
}

TEST_P(PassTest, PauseAndResumeContinueWithoutReopening) {
  ScanRun run("1", "100", folder_.Path(), true);
  run.stopsAt = {50};
  ASSERT_EQ(run.Pass(GetParam()).end, PassResult::End::kStopped);
  // ResumeAt is the last number stepped, not the next one; the resume starts at 51, so 50 is
  // neither lost nor counted twice.
  EXPECT_EQ(AsDouble(run.state.ResumeAt), 50);
  EXPECT_TRUE(run.state.StopRequested);
  EXPECT_TRUE(run.state.FileNo.IsOpen());
  // The squares 1 to 49 have given their seven lines; the interval opened at 49 is carried across
  // the pause in the state.
  EXPECT_EQ(run.window.Lines().size(), 7u);
  ASSERT_EQ(run.Pass(GetParam()).end, PassResult::End::kFinished);
  EXPECT_EQ(AsDouble(run.state.StartValue), 51);
  EXPECT_FALSE(run.state.StopRequested);
  EXPECT_EQ(run.window.Lines(), kLines1To100);
  EXPECT_EQ(ReadFile(folder_.File("PSQP-1.txt")), FileText(kLines1To100));
}

// The resume writes on to the file it has open, and only while that is
// still the folder's file of its name: one renamed (or removed) during the
// pause stops the resume at its first flush, and nothing reopens the name.
TEST_P(PassTest, ResumeStopsWhenTheFileLeftItsName) {
  ScanRun run("1", "100", folder_.Path(), true);
  run.stopsAt = {50};
  ASSERT_EQ(run.Pass(GetParam()).end, PassResult::End::kStopped);
  // The rename leaves the open descriptor valid, so a write alone would still succeed, into
  // moved.txt; the failure has to come from comparing the file with its name.
  ASSERT_EQ(::rename(folder_.File("PSQP-1.txt").c_str(), folder_.File("moved.txt").c_str()), 0);
  const PassResult r = run.Pass(GetParam());
  EXPECT_EQ(r.end, PassResult::End::kWriteFailed);
  EXPECT_EQ(r.error, ESTALE);
  EXPECT_NE(r.message.find("no longer in its folder"), std::string::npos) << r.message;
  EXPECT_EQ(ReadFile(folder_.File("moved.txt")), FileText(LinesUpTo(7)));
  EXPECT_FALSE(PathExists(folder_.File("PSQP-1.txt")));
  // The first line after the resume would be the one for 64. It may stay neither in the file nor
  // in the list, so that both end at 49.
  EXPECT_EQ(run.window.Lines(), LinesUpTo(7)) << "the list shows a line the file lost";
}

TEST_P(PassTest, StopAtZeroLeavesAFreshStart) {
  ScanRun run("-3", "100", folder_.Path(), false);
  run.stopsAt = {0};
  ASSERT_EQ(run.Pass(GetParam()).end, PassResult::End::kStopped);
  // A ResumeAt of 0 is also the value of a pass that was never paused, so the next pass cannot
  // continue at 1: it begins again at -3, as StartValue shows.
  EXPECT_EQ(AsDouble(run.state.ResumeAt), 0);
  run.state.StopRequested = false;
  ASSERT_EQ(run.Pass(GetParam()).end, PassResult::End::kFinished);
  EXPECT_EQ(AsDouble(run.state.StartValue), -3);
  EXPECT_EQ(run.window.Lines(), kLines1To100);
}

TEST_P(PassTest, ListCutRemovesTheNewestThousand) {
  // 31999 old entries; the line for 1 makes 32000 (no cut), the line for 4
  // makes 32001, so positions 31001..32000 go (the lines for 4 and 1 among
  // them); the line for 9 comes after the oldest 31001.
  ScanRun run("1", "10", folder_.Path(), false);
  for (int i = 0; i < 31999; ++i) run.window.AppendLine("old " + std::to_string(i));
  ASSERT_EQ(run.Pass(GetParam()).end, PassResult::End::kFinished);
  const auto& lines = run.window.Lines();
  // 32001 entries less 1000 leave 31001, and the line for 9 makes 31002.
  ASSERT_EQ(lines.size(), 31002u);
  EXPECT_EQ(lines[31000], "old 31000");
  EXPECT_EQ(lines[31001], "9 , 5 , 2 , 40. , 1 , 20. , 1");
  EXPECT_EQ(run.window.SelectedPositions(), std::vector<int>{31001});
}

TEST_P(PassTest, ListCutRightAfterTheStepThatPassedTheLimit) {
  // The line for 1 is entry 32001 and also the last number, so the cut must belong to that same
  // step; left to the next line, it would not happen here.
  ScanRun run("1", "1", folder_.Path(), false);
  for (int i = 0; i < 32000; ++i) run.window.AppendLine("old");
  ASSERT_EQ(run.Pass(GetParam()).end, PassResult::End::kFinished);
  EXPECT_EQ(run.window.ListCount(), 31001);
}

TEST_P(PassTest, AWindowWithoutTextsKeepsTheSameCountAndSelection) {
  // The batch command's window keeps no texts; across a list cut its count
  // and selection are those of a window that keeps them.
  ScanRun kept("1", "10", folder_.Path(), false);
  ScanRun bare("1", "10", folder_.Path(), false);
  bare.window.SetKeepLineTexts(false);
  for (int i = 0; i < 31999; ++i) {
    kept.window.AppendLine("old");
    bare.window.AppendLine("old");
  }
  // Position 5 lies far below the removed block, so the cut itself does not take this selection
  // away.
  bare.window.SetLineSelected(5, true);
  kept.window.SetLineSelected(5, true);
  ASSERT_EQ(kept.Pass(GetParam()).end, PassResult::End::kFinished);
  ASSERT_EQ(bare.Pass(GetParam()).end, PassResult::End::kFinished);
  EXPECT_EQ(bare.window.ListCount(), kept.window.ListCount());
  EXPECT_EQ(bare.window.SelectedPositions(), kept.window.SelectedPositions());
  EXPECT_TRUE(bare.window.Lines().empty());
}

INSTANTIATE_TEST_SUITE_P(Paths, PassTest, ::testing::Values(ScanPath::kFast, ScanPath::kPlain),
                         [](const auto& info) {
                           // Without this generator the test names would end in the indexes 0 and
                           // 1.
                           return info.param == ScanPath::kFast ? "Fast" : "Plain";
                         });

TEST(ListCut, CountsFromThirtyTwoThousandAndOne) {
  struct Case {
    int before;
    int after;
  };
  const Case cases[] = {{32000, 32000}, {32001, 31001}, {32002, 31002}, {10, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    testing::ListSink window;
    for (int i = 0; i < c.before; ++i) window.AppendLine(std::to_string(i));
    struct View {
      testing::ListSink& sink;
      int Count() const { return sink.ListCount(); }
      void Remove(int position) { sink.RemoveLine(position); }
    } view{window};
    ApplyListCut(view);
    ASSERT_EQ(window.ListCount(), c.after);
    EXPECT_EQ(window.Lines().back(), std::to_string(c.after - 1));
  }
}

// Every line reaches the sink with its figures, made with its text: what the
// text reads back as, on each path, from the workers' notes as from the
// driver, below and from 10^12, and for the literal arithmetic's lines.
TEST(PassLines, FiguresAreWhatTheTextShows) {
  struct Case {
    const char* name;
    const char* from;
    const char* to;
    ScanPath path;
    unsigned threads;
  };
  const Case cases[] = {
      {"FastOneThread", "1", "2000000", ScanPath::kFast, 1},
      {"FastFourThreads", "1", "2000000", ScanPath::kFast, 4},
      {"PlainPath", "1", "20000", ScanPath::kPlain, 1},
      {"TextPath", "1", "400", ScanPath::kText, 1},
      {"FromTenToTheTwelve", "1000000000000", "1000010000000", ScanPath::kFast, 4},
      {"FromBelowOne", "-3", "100", ScanPath::kFast, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    ScanRun run(c.from, c.to, folder.Path(), false, 1 << 12);
    run.request.threads.deciders = c.threads;
    ASSERT_EQ(run.Pass(c.path).end, PassResult::End::kFinished);
    EXPECT_FALSE(run.window.Lines().empty());
    EXPECT_EQ(run.window.FigureMismatches(), std::vector<std::string>{});
  }
}

TEST(FractionalStart, EveryValueFromOneUpCountsAsPrimeAndNoLineCloses) {
  // 0.5 is odd by FracPart, so it stays the start; the step of 0.5 fails at
  // the root of -0.5; 1.5 .. 49.5 pass the trial division.
  TempFolder folder;
  ScanRun run("0.5", "50", folder.Path(), true);
  ASSERT_EQ(run.Pass(ScanPath::kFast).end, PassResult::End::kFinished);
  EXPECT_TRUE(run.window.Lines().empty());
  // 1.5 to 49.5 in steps of one are 49 values. The failed step of 0.5 adds nothing and does not
  // end the pass.
  EXPECT_EQ(run.state.PrimeCount.ToString(), Number::Int16(49).ToString());
  // Opening an interval stores its square as a double. A decimal here means that no value was
  // taken for a square, so there was no interval to close.
  EXPECT_TRUE(run.state.LastSquare.IsDecimal());
  EXPECT_EQ(ReadFile(folder.File("PSQP-0.5.txt")), "");
}

}  // namespace
}  // namespace velk
