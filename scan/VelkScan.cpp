// velk-scan: one fresh pass of the scan without a window.
//
//   velk-scan [--from TEXT] [--to TEXT] [--dir DIR] [--no-save] [--plain]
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
#include "scan/ScanState.h"

namespace {

constexpr const char* kUsage =
    "usage: velk-scan [--from TEXT] [--to TEXT] [--dir DIR] [--no-save] [--plain]\n"
    "  --from TEXT  first number of the range, as typed (default 1)\n"
    "  --to TEXT    last number of the range (default 100000000)\n"
    "  --dir DIR    folder for the results file PSQP-<from>.txt (default: the current folder)\n"
    "  --no-save    write no results file\n"
    "  --plain      step every number through the literal step (slow; for comparisons)\n";

struct Options {
  std::string from = "1";
  std::string to = "100000000";
  std::string dir = ".";
  bool save = true;
  bool plain = false;
};

// False on a bad argument.
bool ParseArguments(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--no-save") {
      options->save = false;
      continue;
    }
    if (arg == "--plain") {
      options->plain = true;
      continue;
    }
    std::string* target = nullptr;
    std::string_view name = arg;
    std::string_view inlineValue;
    bool hasInline = false;
    if (auto eq = arg.find('='); eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      inlineValue = arg.substr(eq + 1);
      hasInline = true;
    }
    if (name == "--from") {
      target = &options->from;
    } else if (name == "--to") {
      target = &options->to;
    } else if (name == "--dir") {
      target = &options->dir;
    } else {
      std::fprintf(stderr, "velk-scan: unknown argument '%s'\n", argv[i]);
      return false;
    }
    if (hasInline) {
      *target = std::string(inlineValue);
    } else if (i + 1 < argc) {
      *target = argv[++i];
    } else {
      std::fprintf(stderr, "velk-scan: %s needs a value\n", argv[i]);
      return false;
    }
  }
  return true;
}

// A progress line on a terminal: position, rate, time left.
class Progress {
 public:
  Progress(double first, double last)
      : first_(first), last_(last), begin_(std::chrono::steady_clock::now()), last_shown_(begin_) {}

  void Update(double position) {
    const auto now = std::chrono::steady_clock::now();
    if (now - last_shown_ < std::chrono::milliseconds(250)) return;
    last_shown_ = now;
    const double seconds = std::chrono::duration<double>(now - begin_).count();
    const double done = position - first_ + 1;
    const double total = last_ - first_ + 1;
    const double rate = seconds > 0 ? done / seconds : 0;
    const double left = rate > 0 ? (last_ - position) / rate : 0;
    const double share = total > 0 ? std::fmin(1.0, std::fmax(0.0, done / total)) : 1.0;
    constexpr int kWidth = 30;
    const int filled = static_cast<int>(share * kWidth);
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(kWidth - filled), '-');
    std::fprintf(stderr, "\r[%s] %5.1f%%  at %.0f  %.0f numbers/s  %.0f s left  ", bar.c_str(),
                 share * 100, position, rate, left);
    shown_ = true;
  }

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
  Options options;
  if (!ParseArguments(argc, argv, &options)) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  static char outBuffer[1 << 16];
  std::setvbuf(stdout, outBuffer, _IOFBF, sizeof outBuffer);

  velk::HeadlessWindow window;
  window.SetFromText(options.from);
  window.SetToText(options.to);
  window.SetResultsFolder(options.dir);
  window.SetPrintTicked(options.save);
  window.SetLineCallback([](const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
  });
  window.SetYieldEvery(1 << 16);

  velk::ScanState state;
  state.SaveToFile = options.save;

  const bool terminal = ::isatty(STDERR_FILENO) == 1;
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
    window.SetEventsCallback([&] { progress.Update(window.CurrentCounter()); });
  }

  const velk::PassResult result =
      velk::PD(state, window, options.plain ? velk::ScanPath::kPlain : velk::ScanPath::kFast);
  if (terminal) progress.Finish();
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
  return 1;
}
