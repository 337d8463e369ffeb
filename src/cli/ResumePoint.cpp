#include "cli/ResumePoint.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "number/NumericError.h"
#include "number/SquareSteps.h"
#include "report/ReportLine.h"
#include "scan/PassRange.h"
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

}  // namespace

Result<ResumePoint> ReadResumePoint(const std::string& path, const std::string& fromText,
                                    const std::string& toText) {
  const auto range = ReadRangeNumbers(fromText, toText);
  if (!range) {
    return Failure{"the range lies beyond the numbers that can be scanned"};
  }
  const double from = range->from;
  const double to = range->to;
  if (std::floor(from) != from || !CounterSteps(from, to)) {
    return Failure{"--resume needs a whole first number above -2^53 and a last number below 2^53"};
  }

  ResumePoint point;
  const std::string shownPath = ShownText(path);
  // A link in the file's place is not followed: a fresh start would have
  // replaced it, so it is no file that a run wrote there.
  struct stat entry {};
  if (::lstat(path.c_str(), &entry) != 0) {
    if (errno == ENOENT) return point;  // nothing to resume
    return Failure{"could not read the results file " + shownPath + ": " + std::strerror(errno)};
  }
  const auto notAFile = [&](const char* what) {
    return Failure{"the results file " + shownPath + " is " + what +
                   ", not a file that a run wrote; it is left as it is. Remove it, or run without "
                   "--resume to start afresh"};
  };
  if (S_ISLNK(entry.st_mode)) return notAFile("a symbolic link");
  // Read in blocks, one line at a time: a run near 2^53 leaves gigabytes,
  // and only the line at hand and the last square are needed. No open
  // blocks (a FIFO put in the file's place opens at once and is refused).
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return point;  // gone since the look: nothing to resume
    if (errno == ELOOP) return notAFile("a symbolic link");
    return Failure{"could not read the results file " + shownPath + ": " + std::strerror(errno)};
  }
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    ::close(fd);
    return notAFile(S_ISDIR(opened.st_mode) ? "a folder"
                                            : "no regular file (a FIFO, a socket or a device)");
  }

  const auto start = static_cast<std::int64_t>(FreshStart(from));
  std::uint64_t expected = 0;
  std::uint64_t begin = 0;
  FirstLine(start, &expected, &begin);
  const double last = std::floor(to);

  auto refuse = [&](std::uint64_t lineNo, const std::string& why) {
    ::close(fd);
    return Failure{"the results file " + shownPath + " does not belong to a run from " +
                   ShownText(fromText) + " to " + ShownText(toText) + ": line " +
                   std::to_string(lineNo) + " " + why + "; it is left as it is"};
  };
  // Checks one complete line (without its CR LF): every column as the run
  // writes it, the last four rebuilt from the first three by the step's own
  // formatter, so that an edited figure is found as well as a wrong square.
  auto check = [&](std::string_view line) -> std::optional<std::string> {
    if (line.find('\r') != std::string_view::npos) return "holds a CR before its end";
    const auto columns = SplitReportLine(line);
    std::uint64_t square = 0;
    std::uint64_t length = 0;
    std::uint64_t primes = 0;
    if (!columns || !LooksLikeLineText(line) || !ParseWhole((*columns)[0], &square) ||
        !ParseWhole((*columns)[1], &length) || !ParseWhole((*columns)[2], &primes)) {
      return "is not a report line";
    }
    if (square == expected && static_cast<double>(square) <= last && length != expected - begin) {
      return "reports an Interval Count of " + std::string((*columns)[1]) +
             " where the run reports " + std::to_string(expected - begin);
    }
    if (square != expected || static_cast<double>(square) > last) {
      return "reports the square " + std::string((*columns)[0]) + " where the run reports " +
             (static_cast<double>(expected) > last ? std::string("nothing more")
                                                   : std::to_string(expected));
    }
    std::string want;
    if (primes <= length) {
      try {
        want = IntervalLine(begin, square, primes);
      } catch (const NumericError&) {
        // The step abandons such a square: the run writes no line for it.
      }
    }
    if (line != want) {
      if (want.empty())
        return "reports " + std::string((*columns)[2]) + " primes in an interval of " +
               std::string((*columns)[1]) + " numbers";
      return "reads \"" + ShownText(line) + "\" where a square with that many primes gives \"" +
             want + "\"";
    }
    ++point.lines;
    point.previousSquare = begin;
    point.lastSquare = square;
    begin = square;
    expected = SquareAbove(square);
    return std::nullopt;
  };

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
      ::close(fd);
      return Failure{"could not read the results file " + path + ": " + std::strerror(err)};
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
        if (auto why = check(line)) return refuse(point.lines + 1, *why);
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
  ::close(fd);
  // A torn tail is the start of a line: what a kill inside a write leaves.
  std::string_view tail = line;
  if (!tail.empty() && tail.back() == '\r') tail.remove_suffix(1);
  if (!LooksLikeLineText(tail)) {
    return refuse(point.lines + 1, "is not a report line: \"" + ShownText(tail) + "\"");
  }
  point.fileBytes = read;
  point.fresh = point.lines == 0;
  point.complete = static_cast<double>(expected) > last;
  return point;
}

Result<> PrepareResume(ScanState& state, const std::string& path, const ResumePoint& point) {
  const auto cannot = [&path](int error) {
    const std::string why = error == EWOULDBLOCK ? "another run has it open"
                            : error == ESTALE    ? "it changed while it was checked"
                                                 : std::strerror(error);
    return Failure{"could not continue the results file " + ShownText(path) + ": " + why, error};
  };
  // Never follows a link left in the file's place; the cut is only of a
  // torn tail after the lines checked above.
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return cannot(errno);
  int cut = 0;
  struct stat st {};
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    cut = errno == EWOULDBLOCK ? EWOULDBLOCK : errno;
  } else if (::fstat(fd, &st) != 0) {
    cut = errno;
  } else if (static_cast<std::uint64_t>(st.st_size) != point.fileBytes) {
    cut = ESTALE;
  } else if (::ftruncate(fd, static_cast<off_t>(point.keepBytes)) != 0) {
    cut = errno;
  }
  ::close(fd);  // and so the lock, which OpenAppend takes again
  if (cut != 0) return cannot(cut);
  if (const Result<> opened = state.FileNo.OpenAppend(path); !opened) {
    return cannot(opened.failure().error);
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
