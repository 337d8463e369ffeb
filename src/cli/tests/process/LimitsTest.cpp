// velk-scan under the limits and odd starts a shell can hand it: a file-size
// limit, closed standard descriptors, an address-space limit. The child gets
// default signal dispositions (the harness ignores nothing for it), so what
// velk-scan does about SIGXFSZ it must do itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "PipedScan.h"
#include "scan/StepNumber.h"
#include "testing/ChildRun.h"
#include "testing/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using velk::testing::LimitChild;
using velk::testing::ReadFile;
using velk::testing::RunOfferedCommand;
using velk::testing::TempFolder;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// A short account of how two files differ, instead of both in full.
testing::AssertionResult SameFile(const std::string& got, const std::string& want) {
  if (got == want) return testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  return testing::AssertionFailure()
         << got.size() << " bytes instead of " << want.size() << ", first difference at byte " << at
         << ": \"" << got.substr(at, 60) << "\"";
}

using Outcome = velk::testing::ChildOutcome;

Outcome RunScanWith(const std::vector<std::string>& args, const TempFolder& scratch,
                    const std::function<void()>& setup = {}) {
  return velk::testing::RunChild(VELK_SCAN_PATH, args, scratch, setup);
}

class ScanLimits : public testing::Test {
 protected:
  // The undisturbed file of 1..10^8 (10000 lines, about 400 KB), made by
  // the first test that runs. In SetUp, not SetUpTestSuite: a failed
  // assertion there fails the test, where a failed SetUpTestSuite leaves
  // the tests reported as skipped (and ctest counts them as passed).
  void SetUp() override {
    if (reference_ != nullptr) return;
    TempFolder dir, scratch;
    const Outcome o = RunScanWith(Args(dir), scratch);
    ASSERT_EQ(o.status, 0) << "the undisturbed run: " << o.err;
    reference_ = new std::string(ReadFile(dir.Path() + "/PSQP-1.txt"));
  }
  static void TearDownTestSuite() {
    delete reference_;
    reference_ = nullptr;
  }
  static std::vector<std::string> Args(const TempFolder& dir) {
    return {"--from", "1", "--to", "100000000", "--dir", dir.Path(), "-q"};
  }
  static const std::string& Reference() { return *reference_; }

  static std::string* reference_;
};

std::string* ScanLimits::reference_ = nullptr;

// A file-size limit makes the write fail (EFBIG) instead of killing the
// process: a message, status 1, whole lines of the undisturbed run; then a
// rerun, fresh (--overwrite) or with --resume, gives the undisturbed file.
TEST_F(ScanLimits, FileSizeLimitIsAFailedWriteAndARerunMends) {
  ASSERT_GT(Reference().size(), 300000u);
  constexpr rlim_t kLimit = 100000;
  for (const bool resume : {false, true}) {
    SCOPED_TRACE(resume ? "rerun with --resume" : "fresh rerun with --overwrite");
    TempFolder dir, scratch;
    const Outcome limited =
        RunScanWith(Args(dir), scratch, [] { LimitChild(RLIMIT_FSIZE, kLimit); });
    EXPECT_EQ(limited.status, 1) << "killed by SIGXFSZ? " << limited.err;
    EXPECT_NE(limited.err.find("could not write to the results file"), std::string::npos)
        << limited.err;
    EXPECT_NE(limited.err.find("File too large"), std::string::npos) << limited.err;
    const std::string cut = ReadFile(dir.Path() + "/PSQP-1.txt");
    ASSERT_FALSE(cut.empty());
    EXPECT_LE(cut.size(), kLimit);
    EXPECT_EQ(cut.substr(cut.size() - 2), "\r\n") << "a torn line";
    EXPECT_TRUE(SameFile(cut, Reference().substr(0, cut.size()))) << "not the undisturbed lines";

    std::vector<std::string> again = Args(dir);
    again.push_back(resume ? "--resume" : "--overwrite");
    const Outcome rerun = RunScanWith(again, scratch);
    EXPECT_EQ(rerun.status, 0) << rerun.err;
    EXPECT_TRUE(SameFile(ReadFile(dir.Path() + "/PSQP-1.txt"), Reference()));
  }
}

// What velk-scan prints of a run whose results file could not be written
// is what the file holds, line for line: a line goes to stdout only once it
// is on disk, so the failed batch is in neither.
TEST_F(ScanLimits, FileSizeLimitPrintsOnlyTheLinesTheFileHolds) {
  constexpr rlim_t kLimit = 100000;
  for (const char* threads : {"1", "4"}) {
    SCOPED_TRACE(std::string("threads ") + threads);
    TempFolder dir, scratch;
    std::vector<std::string> args = Args(dir);
    args.pop_back();  // the lines go to stdout
    args.insert(args.end(), {"--threads", threads});
    velk::testing::ChildOptions options;
    options.keepStdout = true;
    options.setup = [] { LimitChild(RLIMIT_FSIZE, kLimit); };
    const Outcome limited = velk::testing::RunChild(VELK_SCAN_PATH, args, scratch, options);
    EXPECT_EQ(limited.status, 1) << limited.err;
    std::string file = ReadFile(dir.Path() + "/PSQP-1.txt");
    ASSERT_FALSE(file.empty());
    for (std::size_t at = file.find("\r\n"); at != std::string::npos; at = file.find("\r\n", at)) {
      file.erase(at, 1);
    }
    EXPECT_TRUE(SameFile(limited.out, file));
  }
}

// A failed write whose cut-back fails too (an append-only file refuses
// ftruncate, then the file-size limit stops a batch 10 bytes in): the
// message says that a part of a line may remain and that --resume cuts
// it; the command it offers then completes the file.
TEST_F(ScanLimits, AFailedCutBackSaysAPartOfALineMayRemain) {
  TempFolder dir, scratch;
  const std::string file = dir.File("PSQP-1.txt");
  std::vector<std::string> args = {"--from", "1", "--to", "100000000", "--dir", dir.Path()};
  int out = -1;
  const pid_t pid = velk::testing::StartPiped(args, scratch.File("stderr"), &out);
  std::string printed;
  velk::testing::ReadLines(out, 3000, &printed);
  velk::testing::AwaitHeldOnPipe(pid, out);
  const std::string before = ReadFile(file);
  const bool appendOnly = std::system(("chattr +a '" + file + "' 2>/dev/null").c_str()) == 0;
  const rlimit small{static_cast<rlim_t>(before.size()) + 10, RLIM_INFINITY};
  const bool limited = appendOnly && ::prlimit(pid, RLIMIT_FSIZE, &small, nullptr) == 0;
  velk::testing::ReadToEnd(out, &printed);
  ::close(out);
  const int status = velk::testing::Finish(pid);
  (void)!std::system(("chattr -a '" + file + "' 2>/dev/null").c_str());
  if (!limited) GTEST_SKIP() << "no append-only files here (chattr +a needs privilege)";
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(status, 1);
  const std::string err = ReadFile(scratch.File("stderr"));
  EXPECT_NE(err.find("velk-scan: could not write to the results file " + file + ": File too large"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("a part of a line may remain at its end; --resume cuts that part off"),
            std::string::npos)
      << err;
  EXPECT_EQ(err.find("holds only whole lines"), std::string::npos) << err;
  const std::string torn = ReadFile(file);
  EXPECT_EQ(torn.size(), before.size() + 10);
  EXPECT_TRUE(SameFile(torn, Reference().substr(0, torn.size())));

  // The command offered, as a shell would run it.
  ASSERT_EQ(RunOfferedCommand(err), 0) << err;
  EXPECT_TRUE(SameFile(ReadFile(file), Reference()));
}

// A closed descriptor 0, 1 or 2 must not be taken by the results file (or
// anything else the scan opens): the report lines would land in it. A
// closed stdout is a write error, as for any program that prints (the
// lines would go nowhere), unless -q asks for no lines; it is found before
// anything is made.
TEST_F(ScanLimits, ClosedStandardDescriptors) {
  struct Case {
    const char* name;
    std::vector<int> closed;
    bool quiet;
    int status;
  };
  const Case cases[] = {
      {"Stdin", {0}, false, 0},
      {"Stderr", {2}, false, 0},
      {"Stdout", {1}, false, 1},
      {"StdoutQuiet", {1}, true, 0},
      {"StdoutAndStderrQuiet", {1, 2}, true, 0},
      {"AllQuiet", {0, 1, 2}, true, 0},
      {"All", {0, 1, 2}, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir, scratch;
    std::vector<std::string> args = Args(dir);
    if (!c.quiet) args.pop_back();  // the lines go to stdout as well
    const std::vector<int> closed = c.closed;
    const Outcome o = RunScanWith(args, scratch, [closed] {
      for (int fd : closed) ::close(fd);
    });
    EXPECT_EQ(o.status, c.status) << o.err;
    if (c.status == 0) {
      EXPECT_TRUE(SameFile(ReadFile(dir.Path() + "/PSQP-1.txt"), Reference()));
    } else {
      EXPECT_TRUE(dir.Entries().empty()) << "a results file was made";
    }
    const bool stderrOpen = std::find(closed.begin(), closed.end(), 2) == closed.end();
    if (c.status != 0 && stderrOpen) {
      EXPECT_EQ(o.err,
                "velk-scan: write error: standard output is closed (-q scans without "
                "printing the lines)\n");
    }
  }
}

// The least address-space limit (to within `resolution` bytes) under which
// velk-scan starts at all.
rlim_t StartUpLimit(const TempFolder& scratch, rlim_t resolution) {
  auto startsWith = [&](rlim_t bytes) {
    return RunScanWith({"--version"}, scratch, [bytes] { LimitChild(RLIMIT_AS, bytes); }).status ==
           0;
  };
  rlim_t low = 1u << 20, high = 256u << 20;
  if (!startsWith(high)) return 0;
  while (high - low > resolution) {
    const rlim_t mid = low + (high - low) / 2;
    (startsWith(mid) ? high : low) = mid;
  }
  return high;
}

// Out of memory: a message and status 1, not an abort, and only whole lines
// in the results file. The scan keeps its memory small and bounded, so the
// limit is set just above what the program needs to start at all (found
// with --version), below what a pass needs.
TEST_F(ScanLimits, OutOfMemoryIsAMessageAndStatus1) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
  TempFolder dir, scratch;
  const rlim_t startUp = StartUpLimit(scratch, 64u << 10);
  ASSERT_GT(startUp, 0u) << "velk-scan --version does not start within 256 MiB";
  const rlim_t limit = startUp + (512u << 10);
  std::vector<std::string> args = Args(dir);
  args.insert(args.end(), {"--threads", "1"});
  const Outcome o = RunScanWith(args, scratch, [limit] { LimitChild(RLIMIT_AS, limit); });
  EXPECT_EQ(o.status, 1) << o.err << " (limit " << limit << " bytes)";
  EXPECT_NE(o.err.find("velk-scan: out of memory"), std::string::npos) << o.err;
  const std::string text = ReadFile(dir.Path() + "/PSQP-1.txt");
  EXPECT_EQ(text, Reference().substr(0, text.size()));
  EXPECT_TRUE(text.empty() || text.substr(text.size() - 2) == "\r\n");
}

// Address-space limits from the start-up's up to `span` above it, in
// `step`s, over a range at `threads`: a worker that runs out of memory
// gives its block to the others and, when none is left, to the calling
// thread, as a thread that cannot start does. So the outcome only gets
// better as the limit grows: out of memory (status 1, whole lines of the
// undisturbed file) up to some limit, from there on the whole file. Each
// run has a time limit far beyond its second or so: a block that nobody
// can take any more hangs the pass, and fails the sweep at once.
struct AddressSpaceSweep {
  std::string from;
  std::string to;
  unsigned threads;
  rlim_t span;
  rlim_t step;
};

void SweepAddressSpace(const AddressSpaceSweep& sweep) {
  TempFolder scratch;
  const std::string name = "/PSQP-" + sweep.from + ".txt";
  auto run = [&](const TempFolder& dir, unsigned threads, rlim_t limit) {
    velk::testing::ChildOptions options;
    options.setup = [limit] {
      if (limit != 0) LimitChild(RLIMIT_AS, limit);
    };
    options.timeLimitSeconds = 60;
    return velk::testing::RunChild(VELK_SCAN_PATH,
                                   {"--from", sweep.from, "--to", sweep.to, "--dir", dir.Path(),
                                    "-q", "--threads", std::to_string(threads)},
                                   scratch, options);
  };
  TempFolder whole;
  ASSERT_EQ(run(whole, 1, 0).status, 0);
  const std::string reference = ReadFile(whole.Path() + name);
  ASSERT_GT(reference.size(), 0u);

  const rlim_t startUp = StartUpLimit(scratch, 256u << 10);
  ASSERT_GT(startUp, 0u) << "velk-scan --version does not start within 256 MiB";
  bool finished = false;
  for (rlim_t limit = startUp; limit <= startUp + sweep.span; limit += sweep.step) {
    SCOPED_TRACE("limit " + std::to_string(limit >> 10) + " KiB, start-up " +
                 std::to_string(startUp >> 10) + " KiB");
    TempFolder dir;
    const Outcome o = run(dir, sweep.threads, limit);
    ASSERT_FALSE(o.timedOut) << "the pass hangs";
    const std::string text = ReadFile(dir.Path() + name);
    if (finished) {
      EXPECT_EQ(o.status, 0) << "failed after a lower limit finished: " << o.err;
    }
    if (o.status == 0) {
      finished = true;
      EXPECT_TRUE(SameFile(text, reference));
    } else {
      EXPECT_EQ(o.status, 1) << o.err;
      EXPECT_NE(o.err.find("out of memory"), std::string::npos) << o.err;
      EXPECT_TRUE(text.empty() || text.substr(text.size() - 2) == "\r\n") << "a torn line";
      EXPECT_TRUE(SameFile(text, reference.substr(0, text.size())));
    }
  }
  EXPECT_TRUE(finished) << "no limit up to " << (sweep.span >> 20)
                        << " MiB above the start-up finished";
}

// Both zones at four threads: the exact sieve, and from 10^12 its larger
// primes' part shared by the workers, in one lane.
TEST_F(ScanLimits, AddressSpaceSweepAtFourThreadsIsMonotonic) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
  SweepAddressSpace({"999999000001", "1000002000001", 4, 40u << 20, 2u << 20});
}

// Past 1.8 * 10^13 the shared sieve walks in lanes: at eight threads a
// worker of a lane other than the first runs out of memory at some limits,
// and its block must go to the others without its turn in the shared sieve
// (which it gave up). Small steps, as only a few limits take a worker at
// that point.
TEST_F(ScanLimits, AddressSpaceSweepAtEightThreadsInLanes) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
  SweepAddressSpace({"19999946736900", "20000000402496", 8, 32u << 20, 256u << 10});
}

// --resume reads the file it continues line by line: a file far larger than
// the address-space limit is checked and continued all the same.
TEST_F(ScanLimits, ResumeOfAFileLargerThanMemoryLimit) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
  TempFolder dir, scratch;
  const std::string path = dir.Path() + "/PSQP-1.txt";
  // Lines for the squares of 1..1500000 with their interval lengths, no
  // primes, and the other columns as a run computes them from those (a
  // resume checks all), about 60 MB.
  constexpr std::uint64_t kRoots = 1500000;
  {
    std::ofstream big(path, std::ios::binary);
    for (std::uint64_t m = 1; m <= kRoots; ++m) {
      big << velk::IntervalLine(m == 1 ? 0 : (m - 1) * (m - 1), m * m, 0) << "\r\n";
    }
  }
  const auto size = fs::file_size(path);
  ASSERT_GT(size, std::uintmax_t{48} << 20);
  const std::string last = std::to_string((kRoots + 1) * (kRoots + 1));
  const Outcome o = RunScanWith(
      {"--from", "1", "--to", last, "--dir", dir.Path(), "-q", "--resume", "--threads", "1"},
      scratch, [] { LimitChild(RLIMIT_AS, 48u << 20); });
  EXPECT_EQ(o.status, 0) << o.err;
  const std::string text = ReadFile(path);
  ASSERT_GT(text.size(), size);
  const std::string next = last + " , " + std::to_string(2 * kRoots + 1) + " , ";
  EXPECT_EQ(text.compare(size, next.size(), next), 0) << text.substr(size);
}

}  // namespace

namespace {

// --plan and --part: a count above the cap or above what the range takes is
// a usage error (status 2), found before any piece is cut, so it comes back
// at once and within a small address space; a plan at the cap is printed as
// it is cut, within the same space.
TEST(PlanLimits, CountsAreCheckedFirstAndThePlanStaysSmall) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
  TempFolder scratch;
  const rlim_t limit = 64u << 20;
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {"FortyMillionPiecesToTwoTo53",
       {"--to", "9007199254740991", "--plan", "40000000"},
       2,
       "--plan needs a whole number of pieces from 1 to 10000000"},
      {"TenToTwelvePieces", {"--plan", "1000000000000"}, 2, "--plan needs"},
      {"ZeroPieces", {"--plan", "0"}, 2, "--plan needs"},
      {"PartOfTooMany", {"--part", "1/99999999999"}, 2, "--part needs"},
      {"MoreThanTheSquares", {"--from", "1", "--to", "100", "--plan", "10"}, 2, "at most 9"},
      {"TheCapToTwoTo53", {"--to", "9007199254740991", "--plan", "10000000"}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = RunScanWith(c.args, scratch, [limit] { LimitChild(RLIMIT_AS, limit); });
    EXPECT_EQ(o.status, c.status) << o.err;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    if (c.status == 2) {
      EXPECT_NE(o.err.find("Try 'velk-scan --help'."), std::string::npos);
    }
  }
}

}  // namespace
