#include "cli/ResumePoint.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>

#include "number/NumericError.h"
#include "number/SquareSteps.h"
#include "report/ReportLine.h"
#include "scan/FileDescriptor.h"
#include "scan/PassRange.h"
#include "scan/ResultsFile.h"
#include "scan/ShownText.h"
#include "scan/StepNumber.h"

namespace velk {
namespace {

bool ParseWhole(std::string_view text, std::uint64_t* value) {
  if (text.empty() || text.size() > 19) return false;
  auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return err == std::errc() && end == text.data() + text.size();
}

// The first line a fresh pass from `start` (odd, as the pass chooses it)
// reports: its square and where its interval began. A pass that starts on
// a square other than 1 and 4 cannot close that square's interval (it
// began at 0, whose logarithm fails), so it reports from the square after.
void FirstLine(std::int64_t start, std::uint64_t* square, std::uint64_t* begin) {
  if (start <= 1) {
    *square = 1;
    *begin = 0;
    return;
  }
  if (start <= 3) {
    *square = 4;
    *begin = 0;
    return;
  }
  const auto s = static_cast<std::uint64_t>(start);
  if (IsSquare(s - 1)) {  // starts right after a square
    *begin = s - 1;
    *square = SquareAbove(s - 1);
    return;
  }
  const std::uint64_t root = RootAtOrAbove(s);
  *begin = root * root;  // the first square >= start
  *square = SquareAbove(*begin);
}

// Report lines hold digits, blanks, commas, points and minus signs only.
bool LooksLikeLineText(std::string_view text) {
  for (char c : text) {
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == ' ' || c == ',' || c == '.' ||
          c == '-')) {
      return false;
    }
  }
  return true;
}

// The lines a pass over the range reports, in turn: each complete line
// read back is checked against the one the pass writes next.
class ExpectedLines {
 public:
  ExpectedLines(double from, double to) : last_(std::floor(to)) {
    FirstLine(static_cast<std::int64_t>(FreshStart(from)), &expected_, &begin_);
  }

  // Checks one complete line (without its CR LF) and counts it in point:
  // every column as the run writes it, the last four rebuilt from the
  // first three by the step's own formatter, so that an edited figure is
  // found as well as a wrong square. A Failure says why it is not the line.
  Result<> Check(std::string_view line, ResumePoint& point) {
    if (line.find('\r') != std::string_view::npos) return Failure{"holds a CR before its end"};
    const auto columns = SplitReportLine(line);
    std::uint64_t square = 0;
    std::uint64_t length = 0;
    std::uint64_t primes = 0;
    if (!columns || !LooksLikeLineText(line) || !ParseWhole((*columns)[0], &square) ||
        !ParseWhole((*columns)[1], &length) || !ParseWhole((*columns)[2], &primes)) {
      return Failure{"is not a report line"};
    }
    const bool inRange = static_cast<double>(square) <= last_;
    if (square == expected_ && inRange && length != expected_ - begin_) {
      return Failure{"reports an Interval Count of " + std::string((*columns)[1]) +
                     " where the run reports " + std::to_string(expected_ - begin_)};
    }
    if (square != expected_ || !inRange) {
      return Failure{"reports the square " + std::string((*columns)[0]) +
                     " where the run reports " +
                     (Complete() ? std::string("nothing more") : std::to_string(expected_))};
    }
    std::string want;
    if (primes <= length) {
      try {
        want = IntervalLine(begin_, square, primes);
      } catch (const NumericError&) {
        // The step abandons such a square: the run writes no line for it.
      }
    }
    if (line != want) {
      if (want.empty()) {
        return Failure{"reports " + std::string((*columns)[2]) + " primes in an interval of " +
                       std::string((*columns)[1]) + " numbers"};
      }
      return Failure{"reads \"" + ShownText(line) +
                     "\" where a square with that many primes gives \"" + want + "\""};
    }
    ++point.lines;
    point.previousSquare = begin_;
    point.lastSquare = square;
    begin_ = square;
    expected_ = SquareAbove(square);
    return {};
  }

  // The next line would lie beyond the range's end.
  bool Complete() const { return static_cast<double>(expected_) > last_; }

 private:
  std::uint64_t expected_ = 0;  // the square of the next line
  std::uint64_t begin_ = 0;     // where its interval begins
  double last_;
};

// The results file to read back: a regular file at path, opened without
// following a link and without blocking (a FIFO put in the file's place
// opens at once and is refused); no descriptor where there is none.
Result<FileDescriptor> OpenToRead(const std::string& path) {
  const std::string shownPath = ShownText(path);
  const auto cannotRead = [&shownPath](int error) {
    return Failure{"could not read the results file " + shownPath + ": " + std::strerror(error),
                   error};
  };
  // A link in the file's place is not followed: a fresh start would have
  // replaced it, so it is no file that a run wrote there.
  const auto notAFile = [&shownPath](const char* what) {
    return Failure{"the results file " + shownPath + " is " + what +
                   ", not a file that a run wrote; it is left as it is. Remove it, or run without "
                   "--resume to start afresh"};
  };
  struct stat entry {};
  if (::lstat(path.c_str(), &entry) != 0) {
    if (errno == ENOENT) return FileDescriptor();
    return cannotRead(errno);
  }
  if (S_ISLNK(entry.st_mode)) return notAFile("a symbolic link");
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.IsOpen()) {
    if (errno == ENOENT) return FileDescriptor();  // gone since the look
    if (errno == ELOOP) return notAFile("a symbolic link");
    return cannotRead(errno);
  }
  struct stat opened {};
  if (::fstat(fd.Get(), &opened) != 0 || !S_ISREG(opened.st_mode)) {
    return notAFile(S_ISDIR(opened.st_mode) ? "a folder"
                                            : "no regular file (a FIFO, a socket or a device)");
  }
  return fd;
}

// Why line lineNo (counted from 1) keeps a file from belonging to the run.
using LineRefusal = std::function<Failure(std::uint64_t lineNo, const std::string& why)>;

// Reads fd in blocks, one line at a time (a run near 2^53 leaves
// gigabytes, and only the line at hand and the last square are needed),
// each complete line checked by `expected` and counted in point; gives the
// torn tail after the last CR LF (empty for a whole file).
Result<std::string> ReadCheckedLines(int fd, const std::string& shownPath, ExpectedLines& expected,
                                     ResumePoint& point, const LineRefusal& refuse) {
  // No report line is longer than this; a longer one (or torn tail) is no
  // line of a run, and is not read on into memory.
  constexpr std::size_t kMaxLine = ReportLine::kMaxLength + 2;
  std::string line;
  line.reserve(kMaxLine);
  char block[64 * 1024];
  std::uint64_t read = 0;
  while (true) {
    const ssize_t got = ::read(fd, block, sizeof block);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      return Failure{"could not read the results file " + shownPath + ": " + std::strerror(err),
                     err};
    }
    if (got == 0) break;
    for (std::size_t i = 0; i < static_cast<std::size_t>(got); ++i) {
      const char c = block[i];
      if (c == '\n') {
        if (line.empty() || line.back() != '\r') {
          return refuse(point.lines + 1,
                        "ends in a line feed alone where the run ends every line in CR LF (were "
                        "the file's line ends converted?)");
        }
        line.pop_back();
        if (const Result<> ok = expected.Check(line, point); !ok) {
          return refuse(point.lines + 1, ok.reason());
        }
        point.keepBytes = read + i + 1;
        line.clear();
      } else if (line.size() >= kMaxLine) {
        return refuse(point.lines + 1, "is not a report line");
      } else {
        line.push_back(c);
      }
    }
    read += static_cast<std::uint64_t>(got);
  }
  point.fileBytes = read;
  return line;
}

}  // namespace

Result<ResumePoint> ReadResumePoint(const std::string& path, const std::string& fromText,
                                    const std::string& toText) {
  const auto range = ReadRangeNumbers(fromText, toText);
  if (!range) {
    return Failure{"the range lies beyond the numbers that can be scanned"};
  }
  if (std::floor(range->from) != range->from || !CounterSteps(range->from, range->to)) {
    return Failure{"--resume needs a whole first number above -2^53 and a last number below 2^53"};
  }
  Result<FileDescriptor> fd = OpenToRead(path);
  if (!fd) return fd.failure();
  ResumePoint point;
  if (!fd->IsOpen()) return point;  // no file: nothing to resume

  const std::string shownPath = ShownText(path);
  const LineRefusal refuse = [&](std::uint64_t lineNo, const std::string& why) {
    return Failure{"the results file " + shownPath + " does not belong to a run from " +
                   ShownText(fromText) + " to " + ShownText(toText) + ": line " +
                   std::to_string(lineNo) + " " + why + "; it is left as it is"};
  };
  ExpectedLines expected(range->from, range->to);
  const Result<std::string> tail = ReadCheckedLines(fd->Get(), shownPath, expected, point, refuse);
  if (!tail) return tail.failure();
  // A torn tail is the start of a line: what a kill inside a write leaves.
  std::string_view torn = *tail;
  if (!torn.empty() && torn.back() == '\r') torn.remove_suffix(1);
  if (!LooksLikeLineText(torn)) {
    return refuse(point.lines + 1, "is not a report line: \"" + ShownText(torn) + "\"");
  }
  point.fresh = point.lines == 0;
  point.complete = expected.Complete();
  return point;
}

Result<> PrepareResume(ScanState& state, const std::string& path, const ResumePoint& point) {
  // Never follows a link left in the file's place; the cut is only of a
  // torn tail after the lines checked above, under the lock the run keeps.
  if (const Result<> opened = state.FileNo.OpenToContinue(path, {point.fileBytes, point.keepBytes});
      !opened) {
    const int error = opened.failure().error;
    const std::string why = error == EWOULDBLOCK ? "another run has it open"
                            : error == ESTALE    ? "it changed while it was checked"
                                                 : std::strerror(error);
    return Failure{"could not continue the results file " + ShownText(path) + ": " + why, error};
  }
  const auto square = static_cast<double>(point.lastSquare);
  state.ResumeAt = Number::Double(square);
  state.LastSquare = Number::Double(square);
  state.PrimeCount = Number::Int16(0);
  try {
    state.StatusTail = IntervalStatus(point.previousSquare, point.lastSquare);
  } catch (const NumericError&) {
    state.StatusTail.clear();  // not reached: the line of that interval was read back
  }
  ++state.StatusVersion;
  // With saving on, a pending stop marks a resume whose file is open.
  state.StopRequested = true;
  return {};
}

}  // namespace velk
