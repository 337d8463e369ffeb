#include "cli/JoinPieces.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "cli/ResumePoint.h"
#include "cli/SquareParts.h"
#include "scan/PassRange.h"
#include "scan/ShownText.h"

namespace velk {
namespace {

// Closes fd on leaving the scope.
struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(Fd&& other) noexcept : fd(other.fd) { other.fd = -1; }
  Fd& operator=(Fd&&) = delete;
  Fd(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

bool SameFolder(const std::string& a, const std::string& b) {
  struct stat sa {};
  struct stat sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// A piece that passed the checks: its file, open and share-locked, and the
// bytes to copy.
struct CheckedPiece {
  Fd file;
  std::uint64_t bytes = 0;
};

// Copies `bytes` of `from` (from its start) to the end of `to`: 0 or errno.
int Copy(int from, int to, std::uint64_t bytes) {
  char block[1 << 16];
  off_t at = 0;
  while (static_cast<std::uint64_t>(at) < bytes) {
    const std::size_t want = static_cast<std::size_t>(
        std::min<std::uint64_t>(sizeof block, bytes - static_cast<std::uint64_t>(at)));
    const ssize_t got = ::pread(from, block, want, at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return got < 0 ? errno : ESTALE;  // shorter than when it was checked
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(to, block + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return put < 0 ? errno : EIO;
      done += put;
    }
    at += got;
  }
  return 0;
}

}  // namespace

JoinOutcome JoinPieces(const std::string& fromText, const std::string& toText, std::uint64_t count,
                       const std::string& piecesDir, const std::string& outDir) {
  JoinOutcome outcome;
  const auto pieces = SquareParts(fromText, toText, count);
  if (!pieces) {
    outcome.problems.push_back(pieces.reason());
    return outcome;
  }
  const Result<std::string> name = ResultsFileName(fromText);
  if (!name) {
    outcome.problems.push_back(name.reason());
    return outcome;
  }
  outcome.path = outDir + "/" + *name;
  if (SameFolder(piecesDir, outDir)) {
    outcome.problems.push_back("the joined file " + ShownText(outcome.path) +
                               " would take the place of the first piece's file; give --dir "
                               "another folder than the pieces'");
    return outcome;
  }

  const std::string of = " of " + std::to_string(count);
  std::vector<CheckedPiece> checked;
  checked.reserve(pieces->size());
  for (std::size_t k = 0; k < pieces->size(); ++k) {
    const RangePiece& piece = (*pieces)[k];
    const std::string path = piecesDir + "/PSQP-" + piece.from + ".txt";
    const std::string which = "piece " + std::to_string(k + 1) + of + " (" + piece.from + " to " +
                              piece.to + ", " + ShownText(path) + ")";
    const std::string rerun = "; scan it with --part " + std::to_string(k + 1) + "/" +
                              std::to_string(count) + " --resume";
    Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.fd < 0) {
      if (errno == ENOENT) {
        outcome.problems.push_back(which + " is missing" + rerun);
      } else {
        outcome.problems.push_back(which + " cannot be read: " + std::strerror(errno));
      }
      continue;
    }
    struct stat st {};
    if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      outcome.problems.push_back(which + " is not a regular file");
      continue;
    }
    // A run that still writes the piece holds its lock.
    if (::flock(file.fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
      outcome.problems.push_back(which + " is still being written by a run");
      continue;
    }
    const auto point = ReadResumePoint(path, piece.from, piece.to);
    if (!point) {
      outcome.problems.push_back(which + " is not of this plan: " + point.reason());
      continue;
    }
    if (point->keepBytes < point->fileBytes) {
      outcome.problems.push_back(which + " is torn: its last line is cut off" + rerun);
      continue;
    }
    if (!point->complete) {
      outcome.problems.push_back(
          which + " is incomplete: " +
          (point->fresh ? std::string("it holds no line")
                        : "its last line is the square " + std::to_string(point->lastSquare)) +
          ", before the piece's end" + rerun);
      continue;
    }
    if (::fstat(file.fd, &st) != 0 || static_cast<std::uint64_t>(st.st_size) != point->fileBytes) {
      outcome.problems.push_back(which + " changed while it was checked");
      continue;
    }
    checked.push_back({std::move(file), point->keepBytes});
    outcome.lines += point->lines;
  }
  if (!outcome.problems.empty()) return outcome;

  // An earlier joined file that a run holds open is not replaced under it.
  Fd earlier(::open(outcome.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (earlier.fd >= 0 && ::flock(earlier.fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    outcome.problems.push_back("the results file " + ShownText(outcome.path) +
                               " is in use by another run; nothing was written");
    return outcome;
  }
  std::string temporary = outDir + "/.velk-join-XXXXXX";
  Fd out(::mkostemp(temporary.data(), O_CLOEXEC));
  auto fail = [&](const std::string& what, int err) {
    if (out.fd >= 0) ::unlink(temporary.c_str());
    outcome.problems.push_back(what + ShownText(outcome.path) + ": " + std::strerror(err) +
                               "; nothing was written");
    return outcome;
  };
  if (out.fd < 0) return fail("could not create the joined file ", errno);
  // Results files are readable by all, as the runs create them.
  if (::fchmod(out.fd, 0644) != 0) return fail("could not create the joined file ", errno);
  for (const CheckedPiece& piece : checked) {
    if (const int err = Copy(piece.file.fd, out.fd, piece.bytes); err != 0) {
      return fail("could not write the joined file ", err);
    }
    outcome.bytes += piece.bytes;
  }
  if (::fsync(out.fd) != 0) return fail("could not write the joined file ", errno);
  if (::rename(temporary.c_str(), outcome.path.c_str()) != 0) {
    return fail("could not create the joined file ", errno);
  }
  outcome.joined = true;
  return outcome;
}

}  // namespace velk
