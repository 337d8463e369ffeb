// velk-scan: one fresh pass of the scan without a window.
//
//   velk-scan [OPTION]...   (velk-scan --help lists them; ScanOptions.cpp holds them)
//
// The same PD and StepNumber as the window, the same results file in DIR;
// every report line also goes to stdout, and a progress bar to stderr when
// that is a terminal.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "number/NumberText.h"
#include "number/NumericError.h"
#include "scan/HeadlessWindow.h"
#include "scan/PD.h"
#include "scan/ScanOptions.h"
#include "scan/ScanState.h"

namespace {

// A progress line on a terminal: position, rate, time left.
class Progress {
 public:
  Progress(double first, double last)
      : first_(first), last_(last), begin_(std::chrono::steady_clock::now()), last_shown_(begin_) {}

  // Runs from the window's events callback, possibly far more often than a terminal needs, so a
  // call within 250 ms of the last redraw returns early. last_shown_ starts at begin_, so a pass
  // shorter than that draws no bar.
  void Update(double position) {
    const auto now = std::chrono::steady_clock::now();
    if (now - last_shown_ < std::chrono::milliseconds(250)) return;
    last_shown_ = now;
    const double seconds = std::chrono::duration<double>(now - begin_).count();
    // Both ends count: in 1..100, position 50 gives done 50 of total 100, a share of 0.5 and 15 of
    // the 30 marks.
    const double done = position - first_ + 1;
    const double total = last_ - first_ + 1;
    const double rate = seconds > 0 ? done / seconds : 0;
    const double left = rate > 0 ? (last_ - position) / rate : 0;
    // The clamp keeps filled within 0..30; a negative count cast to size_t would ask for an
    // enormous string. A range with no numbers in it shows as full.
    const double share = total > 0 ? std::fmin(1.0, std::fmax(0.0, done / total)) : 1.0;
    constexpr int kWidth = 30;
    const int filled = static_cast<int>(share * kWidth);
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(kWidth - filled), '-');
    // The carriage return makes each redraw overwrite the last one, and the trailing blanks cover
    // the remains of a slightly longer line.
    std::fprintf(stderr, "\r[%s] %5.1f%%  at %.0f  %.0f numbers/s  %.0f s left  ", bar.c_str(),
                 share * 100, position, rate, left);
    shown_ = true;
  }

  // Ends the bar's line so that a later message on stderr starts on its own; without a drawn bar
  // there is nothing to end.
  void Finish() {
    if (shown_) std::fputs("\n", stderr);
  }

 private:
  double first_;
  double last_;
  std::chrono::steady_clock::time_point begin_;
  std::chrono::steady_clock::time_point last_shown_;
  bool shown_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  const velk::ParsedCommandLine parsed = velk::ParseScanOptions(argc, argv);
  switch (parsed.action) {
    case velk::ParsedCommandLine::Action::kHelp:
      std::fputs(velk::HelpText().c_str(), stdout);
      // Buffered text can fail as late as the flush, so success is reported only after it.
      return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    case velk::ParsedCommandLine::Action::kVersion:
      std::fputs(velk::VersionText().c_str(), stdout);
      return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    case velk::ParsedCommandLine::Action::kUsageError:
      std::fprintf(stderr, "velk-scan: %s\n%s\n", parsed.error.c_str(), velk::kTryHelp);
      return 2;
    case velk::ParsedCommandLine::Action::kRun:
      break;
  }
  const velk::ScanOptions& options = parsed.options;

  // Static because stdout keeps using the buffer until the process exits, after main's locals are
  // gone. setvbuf has to come before the first output on the stream.
  static char outBuffer[1 << 16];
  std::setvbuf(stdout, outBuffer, _IOFBF, sizeof outBuffer);

  velk::HeadlessWindow window;
  window.SetFromText(options.from);
  window.SetToText(options.to);
  window.SetResultsFolder(options.dir);
  window.SetPrintTicked(options.save);
  if (!options.quiet) {
    window.SetLineCallback([](const std::string& line) {
      std::fwrite(line.data(), 1, line.size(), stdout);
      std::fputc('\n', stdout);
    });
  }
  window.SetYieldEvery(1 << 16);

  velk::ScanState state;
  state.SaveToFile = options.save;

  const bool terminal = options.progress == velk::ProgressMode::kAuto
                            ? ::isatty(STDERR_FILENO) == 1
                            : options.progress == velk::ProgressMode::kOn;
  // These bounds feed only the progress display; the pass takes its range from the texts set on
  // the window. If the first text does not parse, 1 and 0 remain and make a total of 0, which
  // Update handles.
  double first = 1;
  double last = 0;
  try {
    first = velk::LeadingNumber(options.from);
    last = velk::LeadingNumber(options.to);
  } catch (const velk::NumericError&) {
    // PD refuses such a range with its own message.
  }
  Progress progress(first, last);
  if (terminal) {
    // The callback holds progress and window by reference; both live in main until after PD
    // returns.
    window.SetEventsCallback([&] { progress.Update(window.CurrentCounter()); });
  }

  const velk::PassResult result =
      velk::PD(state, window, options.plain ? velk::ScanPath::kPlain : velk::ScanPath::kFast);
  if (terminal) progress.Finish();
  // The flush must precede the check, or an error in the last block would go unseen. A failed
  // stdout gives status 1 even when the pass itself finished.
  std::fflush(stdout);
  if (std::ferror(stdout)) {
    std::fprintf(stderr, "velk-scan: could not write to standard output: %s\n",
                 std::strerror(errno));
    return 1;
  }
  switch (result.end) {
    case velk::PassResult::End::kFinished:
      return 0;
    case velk::PassResult::End::kStopped:
      std::fputs("velk-scan: the pass stopped before the end of the range\n", stderr);
      return 1;
    case velk::PassResult::End::kRefused:
    case velk::PassResult::End::kWriteFailed:
      std::fprintf(stderr, "velk-scan: %s\n", result.message.c_str());
      return 1;
  }
  // Reached only if end holds none of the four listed values.
  return 1;
}
