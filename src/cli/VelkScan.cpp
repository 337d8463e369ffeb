// velk-scan: one fresh pass of the scan without a window.
//
//   velk-scan [OPTION]...   (velk-scan --help lists them; ScanOptions.cpp holds them)
//
// The same PD and StepNumber as the window, the same results file in DIR;
// every report line also goes to stdout, a progress bar to stderr when
// that is a terminal, and the run's summary to stderr at the end.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "cli/FileDigest.h"
#include "cli/JoinPieces.h"
#include "cli/MessageStyle.h"
#include "cli/ProgressBar.h"
#include "cli/RangeText.h"
#include "cli/RangeWarnings.h"
#include "cli/ReportPrinter.h"
#include "cli/ResultsReader.h"
#include "cli/ResumeCommand.h"
#include "cli/ResumePoint.h"
#include "cli/ScanEstimate.h"
#include "cli/ScanOptions.h"
#include "cli/SquareParts.h"
#include "cli/StopSignals.h"
#include "number/NumberLimits.h"
#include "number/NumberText.h"
#include "report/RunSummary.h"
#include "scan/PD.h"
#include "scan/PassRange.h"
#include "scan/ProcessSetup.h"
#include "scan/ScanState.h"
#include "scan/ShownText.h"

namespace {

// Whether stdout was closed when the program started. PrepareProcess puts
// /dev/null there, so that no file the scan opens can become fd 1; what is
// printed would then vanish, which is a write error, as for any program.
bool stdoutClosed = false;
// argv[0], for the command that continues a stopped run.
std::string programName = "velk-scan";

constexpr const char* kStdoutClosed =
    "velk-scan: write error: standard output is closed (-q scans without printing the lines)\n";

// The paths that messages may name, left exactly as they are when a
// message is put in velk-scan's style, and whether the run is a --part
// piece (whose first number the plan decides).
std::vector<std::string> namedPaths;
bool partPiece = false;

// A message of the scan's (or of velk-scan's own) on stderr, in the one
// style of velk-scan's messages.
void Say(const std::string& text) {
  std::fprintf(stderr, "velk-scan: %s\n",
               velk::OneLineMessage(text, namedPaths, partPiece).c_str());
}

// Help, version and the plan: on stdout, status 1 if that could not be written.
int PrintAndExit(const std::string& text) {
  if (stdoutClosed) {
    std::fputs(kStdoutClosed, stderr);
    return 1;
  }
  std::fputs(text.c_str(), stdout);
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::fprintf(stderr, "velk-scan: write error: %s\n", std::strerror(errno));
  return 1;
}

// The pause between two progress reports: --progress-every's, else the
// mode's own.
std::chrono::milliseconds ProgressPace(const velk::ScanOptions& options,
                                       std::chrono::milliseconds usual) {
  if (options.progressEveryMs < 0) return usual;
  return std::chrono::milliseconds(options.progressEveryMs);
}

bool ShowProgress(velk::ProgressMode mode) {
  switch (mode) {
    case velk::ProgressMode::kOn:
      return true;
    case velk::ProgressMode::kOff:
    case velk::ProgressMode::kJson:
      return false;
    case velk::ProgressMode::kAuto:
      break;
  }
  return ::isatty(STDERR_FILENO) == 1;
}

// --plan prints the pieces; --part narrows the range to one of them. A
// count the range cannot take is a usage error, found before any piece is
// cut; the plan is printed as it is cut, so memory stays flat at any count.
// nullopt: go on scanning; else the exit status.
std::optional<int> PlanOrPart(velk::ScanOptions& options) {
  if (options.plan == 0 && options.partN == 0) return std::nullopt;
  const auto plan = velk::SquarePlan::Of(options.from, options.to);
  if (!plan) {
    Say(plan.reason());
    return 1;
  }
  const std::uint64_t count = options.plan > 0 ? options.plan : options.partN;
  if (count > plan->MostPieces()) {
    const std::string error =
        velk::PieceCountError(options.from, options.to, count, plan->MostPieces());
    std::fprintf(stderr, "velk-scan: %s\n%s\n", error.c_str(), velk::kTryHelp);
    return 2;
  }
  if (options.plan > 0) {
    if (stdoutClosed) return PrintAndExit("");
    bool written = true;
    plan->Cut(count, count, [&written](const velk::RangePiece& piece) {
      written = std::fprintf(stdout, "%s %s\n", piece.from.c_str(), piece.to.c_str()) >= 0;
      return written;
    });
    return PrintAndExit("");
  }
  plan->Cut(count, options.partK,
            [&options, k = std::uint64_t{0}](const velk::RangePiece& piece) mutable {
              if (++k == options.partK) {
                options.from = piece.from;
                options.to = piece.to;
              }
              return true;
            });
  return std::nullopt;
}

// --resume: takes over the results file of an interrupted run of the same
// range. nullopt: go on scanning; else the exit status.
std::optional<int> Resume(const velk::ScanOptions& options, velk::ScanState& state) {
  if (!options.resume) return std::nullopt;
  if (!options.save) {
    std::fprintf(stderr, "velk-scan: --resume continues the results file; it needs saving on\n%s\n",
                 velk::kTryHelp);
    return 2;
  }
  // A first number that cannot name a file in DIR is refused by PD itself.
  const velk::Result<std::string> name = velk::ResultsFileName(options.from);
  if (!name) return std::nullopt;
  const std::string path = options.dir + "/" + *name;
  const velk::Result<velk::ResumePoint> point =
      velk::ReadResumePoint(path, options.from, options.to);
  if (!point) {
    Say(point.reason());
    return 1;
  }
  if (point->fresh) return std::nullopt;
  if (const velk::Result<> prepared = velk::PrepareResume(state, path, *point); !prepared) {
    Say(prepared.reason());
    return 1;
  }
  // What was found: a run changed under it or killed inside a write leaves
  // a part of a line, which is cut off.
  const std::string torn = point->keepBytes < point->fileBytes
                               ? "; the part of a line after it (" +
                                     std::to_string(point->fileBytes - point->keepBytes) +
                                     " bytes) is cut off"
                               : std::string();
  std::fprintf(stderr,
               "velk-scan: the results file %s holds %llu checked lines, up to the square %llu%s; "
               "the run continues after it\n",
               velk::ShownText(path).c_str(), static_cast<unsigned long long>(point->lines),
               static_cast<unsigned long long>(point->lastSquare), torn.c_str());
  return std::nullopt;
}

// What a fresh run says when the results file of its name already holds
// lines, or another run holds it (inUse): such a file may be the only copy
// of hours of work, so without --overwrite (or --resume, which continues
// it) it is left alone. The one wording of a refused duplicate run.
void SayEarlierFileKept(const std::string& path, bool join, bool inUse = false) {
  struct stat st {};
  const long long bytes = ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
  const std::string holds = inUse ? "is in use by another run"
                                  : "already holds " + std::to_string(bytes) + " bytes of results";
  std::fprintf(stderr,
               "velk-scan: the results file %s %s; it is left as it is\n"
               "velk-scan: run again%s %s\n",
               velk::ShownText(path).c_str(), holds.c_str(),
               inUse ? " once that run has ended," : "",
               join ? "with --overwrite to replace it"
                    : "with --resume to continue it, or with --overwrite to replace it");
}

// --join writes through a temporary file of its own, so it asks here first.
// nullopt: go on; else the exit status.
std::optional<int> KeepEarlierFile(const velk::ScanOptions& options) {
  // JoinPieces says why a name or a folder cannot be joined into (the
  // pieces' own folder cannot, whatever --overwrite says).
  if (options.overwrite || velk::IsPiecesFolder(options.join, options.dir)) return std::nullopt;
  const velk::Result<std::string> name = velk::ResultsFileName(options.from);
  if (!name) return std::nullopt;
  const std::string path = options.dir + "/" + *name;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) {
    return std::nullopt;
  }
  SayEarlierFileKept(path, true);
  return 1;
}

// Where the results file's file system gives no locks (ResultsFile's rule:
// the run goes on without): once, naming the file.
void SayWithoutLock(const std::string& path) {
  Say("the file system of " + velk::ShownText(path) +
      " gives no file locks: the file is written without its lock, and another run on it would "
      "go unseen");
}

// velk-scan's sink: the lines go to the printer (stdout, unless --quiet)
// and the summary, the progress to the bar and the JSON progress; a stop
// signal, or stdout failing, stops the pass after the current number, as a
// pause would. Any of the three may be absent.
class CommandSink : public velk::PassSink {
 public:
  CommandSink(velk::PassControl& control, int reportEvery)
      : control_(control), reportEvery_(reportEvery) {}

  velk::ReportPrinter* printer = nullptr;
  velk::RunSummary* summary = nullptr;
  velk::ProgressBar* bar = nullptr;
  velk::JsonProgress* json = nullptr;

  std::uint64_t LinesSoFar() const { return lines_; }
  // The last number stepped; the first one before any was.
  double Counter() const { return counter_; }

  void Started(const velk::PassStarted& started) override {
    // Once, for the file a fresh start created or a resume continues.
    if (!started.unlockedPath.empty()) SayWithoutLock(started.unlockedPath);
  }
  void Lines(std::span<const velk::PassLine> lines) override {
    for (const velk::PassLine& line : lines) {
      ++lines_;
      if (summary != nullptr) summary->Add(line.figures);
      // A failed write stops the pass, as a pause would.
      if (printer != nullptr && !printer->Print(line.text, line.figures)) control_.RequestStop();
    }
  }
  int Progress(const velk::PassProgress& progress) override {
    counter_ = progress.counter;
    if (velk::StopSignals::Received() != 0) control_.RequestStop();
    if (bar != nullptr) bar->Update(counter_);
    if (json != nullptr) json->Update(counter_, lines_);
    return reportEvery_;
  }
  void Ended(const velk::PassResult& /*result*/, const velk::PassProgress* last) override {
    if (last != nullptr) counter_ = last->counter;
  }

 private:
  velk::PassControl& control_;
  int reportEvery_;
  std::uint64_t lines_ = 0;
  double counter_ = 0;
};

// No one clicks here: the reports are the progress bar's, the results
// file's flushes and the look for a stop signal, so they come every 2^20
// steps (or at every segment of a threaded pass), few enough not to cost
// time, often enough for a bar and a prompt stop. The literal path steps
// a thousand times slower (about 0.3 ms a number near 2^53, up to 7 ms)
// and looks every 2^6 steps, so that a stop signal is taken within about
// 20 ms there too, as a pause is in the window.
int ReportEvery(const velk::ScanOptions& options) {
  return options.plain ? 1 << 6 : 1 << 20;
}

// The request of a pass over from..to with the options' threads and path.
velk::PassRequest RequestOf(const velk::ScanOptions& options, std::string from, std::string to) {
  velk::PassRequest request;
  request.fromText = std::move(from);
  request.toText = std::move(to);
  request.folder = options.dir;
  request.save = options.save;
  // The pass itself refuses an earlier file that holds lines, under the
  // file's lock, so that nothing can slip in between a look and the start.
  request.onEarlierFile = options.overwrite || options.resume ? velk::EarlierFile::kReplace
                                                              : velk::EarlierFile::kRefuseNonEmpty;
  request.threads.deciders = options.threads > 0 ? options.threads : velk::AllCores();
  request.path = options.plain ? velk::ScanPath::kText : velk::ScanPath::kFast;
  request.reportEvery = ReportEvery(options);
  return request;
}

// The numbers the pass stepped: from its first to the end of the range, or
// to the last one stepped before a stop.
double NumbersStepped(const velk::ScanState& state, const velk::PassResult& result,
                      const velk::ScanOptions& options) {
  const double first = velk::AsDouble(state.StartValue);
  double last = 0;
  if (result.end == velk::PassResult::End::kFinished) {
    const auto range = velk::ReadRangeNumbers(options.from, options.to);
    if (!range || range->to < first) return 0;
    last = first + std::floor(range->to - first);  // the counter goes up by 1
  } else {
    if (state.ResumeAt.IsEmpty()) return 0;
    last = velk::AsDouble(state.ResumeAt);
  }
  return last >= first ? last - first + 1 : 0;
}

// The SHA-256 of the results file's bytes as the pass left them (for a
// resumed run the whole file, not only what it added), read back once the
// pass is over, so that hashing costs the pass nothing. A file that cannot
// be read back says so and the summary goes without it.
void AddResultsDigest(velk::RunSummary& summary, const velk::ScanOptions& options) {
  const velk::Result<std::string> name = velk::ResultsFileName(options.from);
  if (!name) return;
  const velk::Result<std::string> digest = velk::FileSha256(options.dir + "/" + *name);
  if (!digest) {
    Say(digest.reason());
    return;
  }
  summary.SetResultsDigest(*digest);
}

// --summary as given, auto resolved: like the bar, for the one who watches;
// a log or a pipe asks for it.
velk::SummaryFormat ResolvedSummary(velk::SummaryFormat format) {
  if (format != velk::SummaryFormat::kAuto) return format;
  return ::isatty(STDERR_FILENO) == 1 ? velk::SummaryFormat::kText : velk::SummaryFormat::kNone;
}

// On stderr after the lines (and the bar) are done with: a pipe reading
// stdout gets the lines alone.
void PrintSummary(const velk::RunSummary& summary, velk::SummaryFormat format) {
  const std::string text =
      format == velk::SummaryFormat::kJson ? summary.Json() + "\n" : summary.Text();
  std::fputs(text.c_str(), stderr);
}

// A write of the results file failed: what the file holds now and how to
// go on. velk-scan has ended by then, so nothing is "paused" here.
int SayWriteFailed(const velk::ScanOptions& given, const velk::ScanState& state,
                   const velk::WriteFailure& failure) {
  const std::string shown = velk::ShownText(state.FileNo.Path());
  const std::string resume = velk::ResumeCommand(programName, given);
  if (failure.fileGone) {
    // Nothing is left at the name to continue.
    std::fprintf(stderr,
                 "velk-scan: the results file %s is no longer in its folder (it was removed, "
                 "renamed or replaced, or its folder was); the run stopped, as no one could read "
                 "the lines it would write there\n",
                 shown.c_str());
    return 1;
  }
  if (failure.fileChanged && failure.error == ESTALE) {
    std::fprintf(stderr,
                 "velk-scan: the results file %s was changed by something else during the run "
                 "(cut short, written to or appended to); the run stopped and wrote nothing more "
                 "to it\n"
                 "velk-scan: --resume checks every line it holds and continues after the last "
                 "good one: %s\n",
                 shown.c_str(), resume.c_str());
    return 1;
  }
  std::fprintf(stderr, "velk-scan: could not write to the results file %s: %s\n", shown.c_str(),
               std::strerror(failure.error));
  if (failure.torn) {
    std::fputs(
        "velk-scan: nor could it be cut back to its last whole line, so a part of a line may "
        "remain at its end; --resume cuts that part off before it continues\n",
        stderr);
  } else {
    std::fputs("velk-scan: the file holds only whole lines, up to the last one written\n", stderr);
  }
  std::fprintf(stderr,
               "velk-scan: make room (or raise the file size limit), then continue with: %s\n",
               resume.c_str());
  return 1;
}

// After a failed write to stdout, which stops the pass: the results file
// holds every line stepped (also those stdout did not get), and --resume
// continues it.
void SayWhatTheFileHolds(const velk::ScanOptions& given, const velk::ScanState& state,
                         const velk::PassResult& result) {
  if (!given.save || state.FileNo.Path().empty()) return;
  const std::string shown = velk::ShownText(state.FileNo.Path());
  switch (result.end) {
    case velk::PassResult::End::kFinished:
      std::fprintf(stderr, "velk-scan: the results file %s holds every line of the range\n",
                   shown.c_str());
      return;
    case velk::PassResult::End::kStopped:
      std::fprintf(stderr,
                   "velk-scan: the results file %s holds every line up to %s; continue with: "
                   "%s\n",
                   shown.c_str(), velk::NumberText(state.ResumeAt).c_str(),
                   velk::ResumeCommand(programName, given).c_str());
      return;
    case velk::PassResult::End::kWriteFailed:
      SayWriteFailed(given, state, result.write);
      return;
    case velk::PassResult::End::kRefused:
      return;
  }
}

// The pass stopped on a signal: where, what is kept, and how to go on.
int StoppedBySignal(const velk::ScanOptions& given, const velk::ScanState& state, int signal) {
  const std::string after = velk::NumberText(state.ResumeAt);
  if (!given.save) {
    std::fprintf(stderr, "velk-scan: stopped by %s after %s; nothing was saved (--no-save)\n",
                 velk::StopSignals::Name(signal), after.c_str());
  } else {
    std::fprintf(stderr,
                 "velk-scan: stopped by %s after %s; the results file %s holds every line up "
                 "to there\n"
                 "velk-scan: continue with: %s\n",
                 velk::StopSignals::Name(signal), after.c_str(),
                 velk::ShownText(state.FileNo.Path()).c_str(),
                 velk::ResumeCommand(programName, given).c_str());
  }
  return 128 + signal;
}

// A missing --dir is made, so that a first run on a fresh machine need not
// make it by hand: the last folder of the path only, mode 0755 less the
// umask. A missing parent is most often a typo, so it is refused with its
// errno; mkdir(2) never follows a link standing in the folder's place, and
// what already stands there is taken as it is (the pass says so when it is
// no folder). Nothing is made for a range or a name the pass refuses.
// nullopt: go on; else the exit status.
std::optional<int> MakeMissingFolder(const velk::ScanOptions& options) {
  if (!options.save || !velk::ReadPassRange(options.from, options.to, std::nullopt) ||
      !velk::ResultsFileName(options.from)) {
    return std::nullopt;
  }
  if (::mkdir(options.dir.c_str(), 0755) == 0 || errno == EEXIST) return std::nullopt;
  const int error = errno;
  std::fprintf(
      stderr, "velk-scan: could not make the folder %s: %s%s\n",
      velk::ShownText(options.dir).c_str(), std::strerror(error),
      error == ENOENT ? " (velk-scan makes the last folder of --dir, not its parents)" : "");
  return 1;
}

// --join: the pieces of the plan into the one results file.
int Join(const velk::ScanOptions& options) {
  const velk::Result<velk::JoinedFile> outcome =
      velk::JoinPieces(options.from, options.to, options.plan, options.join, options.dir);
  if (!outcome) {
    // One problem a line.
    std::string_view problems = outcome.reason();
    for (std::size_t end; (end = problems.find('\n')) != std::string_view::npos;) {
      Say(std::string(problems.substr(0, end)));
      problems.remove_prefix(end + 1);
    }
    Say(std::string(problems));
    std::fputs("velk-scan: nothing was joined\n", stderr);
    return 1;
  }
  if (outcome->withoutLock) SayWithoutLock(outcome->path);
  if (!options.quiet) {
    // With the joined file's SHA-256, to hold against a pass's summary or
    // another machine's join.
    const velk::Result<std::string> digest = velk::FileSha256(outcome->path);
    std::fprintf(stderr, "velk-scan: joined %llu pieces, %llu lines, into %s%s%s%s\n",
                 static_cast<unsigned long long>(options.plan),
                 static_cast<unsigned long long>(outcome->lines),
                 velk::ShownText(outcome->path).c_str(), digest ? " (sha256 " : "",
                 digest ? digest->c_str() : "", digest ? ")" : "");
  }
  return 0;
}

// One window of --estimate's samples, scanned as the run would scan it
// (its threads and path) but with no file, no printer and no summary.
double TimePass(double from, double to, const velk::ScanOptions& options) {
  velk::ScanState state;
  velk::PassRequest request = RequestOf(options, velk::NumberText(velk::Number::Double(from)),
                                        velk::NumberText(velk::Number::Double(to)));
  request.save = false;
  velk::PassControl control;
  CommandSink sink(control, request.reportEvery);
  const auto started = std::chrono::steady_clock::now();
  velk::PD(state, request, sink, control);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// --estimate: the time of the range (or of the --part piece) on this
// machine, printed on stdout; nothing of the range is scanned but the
// samples, and nothing is saved. With --plan N the time of a piece too.
int Estimate(const velk::ScanOptions& options, std::uint64_t pieces) {
  const velk::Result<velk::PassRange> range =
      velk::ReadPassRange(options.from, options.to, std::nullopt);
  if (!range) {
    Say(range.reason());
    return 1;
  }
  if (range->IsEmpty()) return PrintAndExit("estimate: 0 s: the range is empty\n");
  const unsigned threads = options.threads > 0 ? options.threads : velk::AllCores();
  velk::StopSignals::Install();
  const velk::ScanEstimateResult estimate = velk::EstimateScan(
      range->start, range->end, threads,
      [&options](double from, double to) { return TimePass(from, to, options); });
  if (velk::StopSignals::Received() != 0) return 128 + velk::StopSignals::Received();
  char text[512];
  std::snprintf(text, sizeof text,
                "estimate: %.3g s (%s) for %s to %s on %u thread%s, within about %.0f%%\n",
                estimate.seconds, velk::FormatDuration(estimate.seconds).c_str(),
                velk::SummaryNumber(range->start).c_str(), velk::SummaryNumber(range->end).c_str(),
                threads, threads == 1 ? "" : "s", 100 * velk::kEstimateError);
  std::string out = text;
  if (pieces > 1) {
    const double piece = estimate.fixedSeconds +
                         (estimate.seconds - estimate.fixedSeconds) / static_cast<double>(pieces);
    std::snprintf(text, sizeof text, "each of the %llu pieces of --plan: about %.3g s (%s)\n",
                  static_cast<unsigned long long>(pieces), piece,
                  velk::FormatDuration(piece).c_str());
    out += text;
  }
  std::snprintf(text, sizeof text, "calibrated on %zu short passes of the range: %.3g s\n",
                estimate.samples.size() + 1, estimate.sampledSeconds);
  return PrintAndExit(out + text);
}

// --read: the lines of a results file on stdout in --format, as a pass with
// that format over the file's range prints them, and the summary with the
// file's SHA-256. Its range: from --from, else from the file's name; to
// --to, else as far as its lines go.
int Read(const velk::ScanOptions& options) {
  const std::string& path = options.read;
  const std::optional<std::string> named = velk::FromTextOfName(path);
  if (!options.fromGiven && !named) {
    std::fprintf(stderr,
                 "velk-scan: the name of %s holds no first number (PSQP-<from>.txt); give it "
                 "with --from\n%s\n",
                 velk::ShownText(path).c_str(), velk::kTryHelp);
    return 2;
  }
  const std::string from = options.fromGiven ? options.from : *named;
  if (const std::string error = velk::RangeTextError("the first number of the name", from);
      !error.empty()) {
    std::fprintf(stderr, "velk-scan: %s; give it with --from\n%s\n", error.c_str(), velk::kTryHelp);
    return 2;
  }
  const std::string to =
      options.toGiven ? options.to : std::to_string(velk::kExactIntegerLimit - 1);
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    std::fprintf(stderr, "velk-scan: could not read the results file %s: %s\n",
                 velk::ShownText(path).c_str(), std::strerror(errno));
    return 1;
  }
  const velk::Result<velk::ResumePoint> point = velk::ReadResumePoint(path, from, to);
  if (!point) {
    Say(point.reason());
    return 1;
  }
  if (point->keepBytes < point->fileBytes) {
    std::fprintf(stderr,
                 "velk-scan: warning: %s ends in %llu bytes of a line that was never finished; "
                 "they are left out\n",
                 velk::ShownText(path).c_str(),
                 static_cast<unsigned long long>(point->fileBytes - point->keepBytes));
  }
  if (options.toGiven && !point->complete) {
    std::fprintf(stderr,
                 "velk-scan: warning: %s holds the lines up to %llu; a pass to %s reports more "
                 "(--resume continues it)\n",
                 velk::ShownText(path).c_str(), static_cast<unsigned long long>(point->lastSquare),
                 velk::ShownText(options.to).c_str());
  }
  if (stdoutClosed && !options.quiet) {
    std::fputs(kStdoutClosed, stderr);
    return 1;
  }
  velk::ReportPrinter printer(STDOUT_FILENO, options.format, nullptr, false);
  velk::RunSummary summary;
  const velk::SummaryFormat summaryFormat = ResolvedSummary(options.summary);
  const bool summarise = summaryFormat != velk::SummaryFormat::kNone;
  velk::Sha256 digest;
  const velk::Result<> read = velk::ForEachResultsLine(
      path, *point,
      [&](std::string_view line) {
        const std::string text(line);
        if (summarise) summary.AddLine(text);
        return options.quiet || printer.Print(text);
      },
      summarise ? &digest : nullptr);
  const bool printed = printer.Finish();
  if (!printed) {
    std::fprintf(stderr, "velk-scan: write error: %s\n", std::strerror(printer.Error()));
    return 1;
  }
  if (!read) {
    Say(read.reason());
    return 1;
  }
  if (summarise) {
    const velk::Result<std::string> hex = digest.Hex();
    if (!hex) {
      Say("could not take the SHA-256 of " + velk::ShownText(path) + ": " + hex.reason());
      return 1;
    }
    summary.SetResultsDigest(*hex);
    PrintSummary(summary, summaryFormat);
  }
  return 0;
}

// The one way from a pass's end to velk-scan's exit status, with what it
// says about it on stderr: 0 for a pass that ran to its end; 128 + the
// signal that stopped it; 1 for a refusal, a failed write of the results
// file or of stdout (stdoutError, errno; 0 when stdout took every line),
// and a stop for any other reason.
int ExitStatus(const velk::ScanOptions& given, const velk::ScanOptions& options,
               const velk::ScanState& state, const velk::PassResult& result, int stdoutError) {
  if (stdoutError != 0) {
    std::fprintf(stderr, "velk-scan: write error: standard output: %s\n",
                 std::strerror(stdoutError));
    SayWhatTheFileHolds(given, state, result);
    return 1;
  }
  switch (result.end) {
    case velk::PassResult::End::kFinished:
      return 0;
    case velk::PassResult::End::kStopped:
      if (const int signal = velk::StopSignals::Received(); signal != 0) {
        return StoppedBySignal(given, state, signal);
      }
      std::fputs("velk-scan: the pass stopped before the end of the range\n", stderr);
      return 1;
    case velk::PassResult::End::kRefused:
      if (result.error == EEXIST || result.error == EBUSY) {
        SayEarlierFileKept(options.dir + "/" + *velk::ResultsFileName(options.from), false,
                           result.error == EBUSY);
        return 1;
      }
      Say(result.message);
      if (velk::FolderNotWritable(result.error)) {
        std::fputs("velk-scan: choose a folder you can write to with --dir, or use --no-save\n",
                   stderr);
      }
      return 1;
    case velk::PassResult::End::kWriteFailed:
      return SayWriteFailed(given, state, result.write);
  }
  return 1;
}

// What a scan writes besides the results file: the lines on stdout, the
// bar or the JSON progress on stderr, the summary at the end; each as the
// options ask, wired into the pass's sink.
struct CommandOutputs {
  CommandOutputs(const velk::ScanOptions& options, CommandSink& sink)
      // The range the bar and the JSON progress measure: one beyond the
      // doubles gives an empty one; PD refuses it with its own message.
      : range(velk::ReadPassRange(options.from, options.to, std::nullopt)),
        summaryFormat(ResolvedSummary(options.summary)) {
    first = range ? range->start : 1;
    last = range ? range->end : 0;
    if (ShowProgress(options.progress)) {
      bar = std::make_unique<velk::ProgressBar>(
          stderr, first, last, ProgressPace(options, std::chrono::milliseconds(250)),
          velk::ProgressStyleFor(STDERR_FILENO));
    }
    if (options.progress == velk::ProgressMode::kJson) {
      json = std::make_unique<velk::JsonProgress>(
          stderr, first, last, ProgressPace(options, std::chrono::milliseconds(1000)));
    }
    // On a terminal each line goes out at once, so the bar can be erased
    // between two lines; elsewhere in big blocks.
    const bool stdoutTerminal = ::isatty(STDOUT_FILENO) == 1;
    printer = std::make_unique<velk::ReportPrinter>(
        STDOUT_FILENO, options.format, stdoutTerminal ? bar.get() : nullptr, stdoutTerminal);
    sink.bar = bar.get();
    sink.json = json.get();
    if (!options.quiet) sink.printer = printer.get();
    if (summaryFormat != velk::SummaryFormat::kNone) sink.summary = &summary;
  }

  // After the pass: the bar gone, the JSON progress's last object, stdout's
  // last lines, and the summary of a pass that ran to its end or was
  // stopped (a failed write ends with its message alone). The errno of a
  // failed write to stdout, else 0.
  int Finish(const velk::ScanOptions& options, const velk::ScanState& state,
             const velk::PassResult& result, const CommandSink& sink, double seconds) {
    if (bar) bar->Erase();
    if (json) {
      const double ended = result.end == velk::PassResult::End::kFinished && range ? last
                           : !state.ResumeAt.IsEmpty() ? velk::AsDouble(state.ResumeAt)
                                                       : sink.Counter();
      json->Finish(ended, sink.LinesSoFar());
    }
    if (!printer->Finish()) return printer->Error();
    if (summaryFormat != velk::SummaryFormat::kNone &&
        (result.end == velk::PassResult::End::kFinished ||
         result.end == velk::PassResult::End::kStopped)) {
      summary.SetProgress({NumbersStepped(state, result, options), seconds});
      if (options.save) AddResultsDigest(summary, options);
      PrintSummary(summary, summaryFormat);
    }
    return 0;
  }

  velk::Result<velk::PassRange> range = velk::Failure{};
  double first = 1;
  double last = 0;
  std::unique_ptr<velk::ProgressBar> bar;
  std::unique_ptr<velk::JsonProgress> json;
  std::unique_ptr<velk::ReportPrinter> printer;
  velk::RunSummary summary;
  velk::SummaryFormat summaryFormat;
};

// The pass of a scan over the (narrowed) range: its state, a resume of the
// results file when asked for, the pass with its outputs, and its end.
int ScanRange(const velk::ScanOptions& given, const velk::ScanOptions& options) {
  velk::ScanState state;
  state.SaveToFile = options.save;
  if (const auto status = MakeMissingFolder(options)) return *status;
  if (const auto status = Resume(options, state)) return *status;
  const velk::PassRequest request = RequestOf(options, options.from, options.to);
  velk::PassControl control;
  CommandSink sink(control, request.reportEvery);
  CommandOutputs outputs(options, sink);

  const auto started = std::chrono::steady_clock::now();
  velk::StopSignals::Install();
  const velk::PassResult result = velk::PD(state, request, sink, control);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  const int stdoutError = outputs.Finish(options, state, result, sink, took.count());
  return ExitStatus(given, options, state, result, stdoutError);
}

int Scan(velk::ScanOptions options) {
  const velk::ScanOptions given = options;  // before --part narrows the range
  partPiece = options.partN > 0;
  for (const std::string& path : {options.dir, options.join, options.read}) {
    if (path.empty()) continue;
    namedPaths.push_back(path);
    namedPaths.push_back(velk::ShownText(path));
  }
  // Until the pass starts there is nothing to stop after: a signal ends
  // the program at once (and a join's temporary file with it).
  if (!options.read.empty()) {
    velk::StopSignals::InstallEnding("");
    return Read(options);
  }
  if (!options.join.empty()) {
    velk::StopSignals::InstallEnding("; nothing was joined");
    if (const auto status = KeepEarlierFile(options)) return *status;
    if (const auto status = MakeMissingFolder(options)) return *status;
    return Join(options);
  }
  velk::StopSignals::InstallEnding(options.plan > 0 ? "; the plan printed is not whole"
                                                    : "; nothing was scanned");
  if (options.estimate) {
    const std::uint64_t pieces = options.plan;
    options.plan = 0;  // the whole range is timed, not its plan printed
    if (const auto status = PlanOrPart(options)) return *status;
    return Estimate(options, pieces);
  }
  if (const auto status = PlanOrPart(options)) return *status;
  if (stdoutClosed && !options.quiet) {
    std::fputs(kStdoutClosed, stderr);
    return 1;
  }
  for (const std::string& warning : velk::RangeWarnings(options.from, options.to)) {
    std::fprintf(stderr, "velk-scan: warning: %s\n", warning.c_str());
  }
  return ScanRange(given, options);
}

}  // namespace

int main(int argc, char** argv) {
  stdoutClosed = ::fcntl(STDOUT_FILENO, F_GETFD) == -1 && errno == EBADF;
  if (argc > 0 && argv[0] != nullptr && argv[0][0] != '\0') programName = argv[0];
  velk::PrepareProcess();
  // The workers' heaps grow by large steps: each small growth flushes the
  // TLB of every core of the pass.
  velk::GrowHeapsInLargeSteps();
  try {
    const velk::ParsedCommandLine parsed = velk::ParseScanOptions(argc, argv);
    switch (parsed.action) {
      case velk::ParsedCommandLine::Action::kHelp:
        return PrintAndExit(velk::HelpText());
      case velk::ParsedCommandLine::Action::kVersion:
        return PrintAndExit(velk::VersionText());
      case velk::ParsedCommandLine::Action::kUsageError:
        std::fprintf(stderr, "velk-scan: %s\n%s\n", parsed.error.c_str(), velk::kTryHelp);
        return 2;
      case velk::ParsedCommandLine::Action::kRun:
        break;
    }
    return Scan(parsed.options);
  } catch (const std::bad_alloc&) {
    // Unwinding has closed the results file; every write was a whole line.
    std::fputs(
        "velk-scan: out of memory; the results file holds only whole lines\n"
        "velk-scan: run again with more memory (see 'ulimit -v') or a smaller range\n",
        stderr);
    return 1;
  }
}
