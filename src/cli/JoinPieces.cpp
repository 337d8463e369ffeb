#include "cli/JoinPieces.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstring>
#include <optional>

#include "cli/ResumePoint.h"
#include "cli/SquareParts.h"
#include "cli/StopSignals.h"
#include "scan/FileDescriptor.h"
#include "scan/PassRange.h"
#include "scan/ResultsFile.h"
#include "scan/ShownText.h"

namespace velk {
namespace {

bool SameFolder(const std::string& a, const std::string& b) {
  struct stat sa {};
  struct stat sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// The joined file while it is written: a temporary in the folder of the
// joined file, locked (so that no join or fresh start there takes it for
// one a killed join left) and named to the stop signals, which remove it;
// removed here too unless it took the joined file's name.
class JoinTemporary {
 public:
  explicit JoinTemporary(const std::string& folder) : folder_(folder) {}
  ~JoinTemporary() { Remove(); }
  JoinTemporary(const JoinTemporary&) = delete;
  JoinTemporary& operator=(const JoinTemporary&) = delete;

  // 0 or the errno.
  int Create() {
    for (int attempt = 0; attempt < 16; ++attempt) {
      path_ = folder_ + "/" + std::string(kJoinTemporaryPrefix) + "XXXXXX";
      // No signal between making the file and naming it to the handlers.
      StopSignals::HoldOff();
      fd_.Reset(::mkostemp(path_.data(), O_CLOEXEC));
      const int err = errno;
      if (fd_.IsOpen()) StopSignals::SetTemporary(path_.c_str());
      StopSignals::LetIn();
      if (!fd_.IsOpen()) return err;
      // Locked (a join writes its file only under the lock, as every run
      // does), and still at its name: a sweep that came between the two
      // has removed it, and another one is made.
      // No locks there: the join goes on without, as a run does.
      if (const int lock = LockResultsFile(fd_.Get(), &unlocked_); lock != 0) {
        Remove();
        return lock;
      }
      struct stat opened {};
      struct stat named {};
      if (::fstat(fd_.Get(), &opened) == 0 && opened.st_nlink > 0 &&
          ::lstat(path_.c_str(), &named) == 0 && opened.st_ino == named.st_ino &&
          opened.st_dev == named.st_dev) {
        return 0;
      }
      Remove();
    }
    return EEXIST;
  }
  int fd() const { return fd_.Get(); }
  // Its file system gives no locks: it is written without one.
  bool Unlocked() const { return unlocked_; }
  bool IsOpen() const { return fd_.IsOpen(); }

  // Gives the file the joined file's name. The stop signals stay held off
  // from here: once the joined file is in place the join is done.
  int PlaceAt(const std::string& path) {
    StopSignals::HoldOff();
    if (::rename(path_.c_str(), path.c_str()) != 0) {
      const int err = errno;
      Remove();
      StopSignals::LetIn();
      return err;
    }
    StopSignals::SetTemporary(nullptr);
    placed_ = true;
    return 0;
  }

 private:
  void Remove() {
    if (!fd_.IsOpen()) return;
    // Once the file has the joined file's name the join is done and the
    // signals stay held off (letting them in here delivered a stop that
    // came during the rename, which said "nothing was joined" of a whole
    // joined file).
    if (!placed_) {
      StopSignals::HoldOff();
      ::unlink(path_.c_str());
      StopSignals::SetTemporary(nullptr);
      StopSignals::LetIn();
    }
    fd_.Reset();
  }

  std::string folder_;
  std::string path_;
  FileDescriptor fd_;
  bool unlocked_ = false;
  bool placed_ = false;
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

// The joined file's place, checked before any piece is read: its path,
// and the earlier file there, locked so that no run takes it while the
// join writes (no descriptor where there is none, or it cannot be read).
struct JoinTarget {
  std::string path;
  FileDescriptor earlier;
};

// Replaced only where a fresh start could replace it, and not under a run
// that holds it open.
Result<JoinTarget> CheckTarget(const std::string& fromText, const std::string& piecesDir,
                               const std::string& outDir) {
  const Result<std::string> name = ResultsFileName(fromText);
  if (!name) return name.failure();
  JoinTarget target{outDir + "/" + *name, FileDescriptor()};
  const std::string shown = ShownText(target.path);
  if (IsPiecesFolder(piecesDir, outDir)) {
    return Failure{"the joined file " + shown +
                   " would take the place of the first piece's file; give --dir another folder "
                   "than the pieces'"};
  }
  struct stat entry {};
  if (::lstat(target.path.c_str(), &entry) == 0) {
    if (const Result<> replaceable = CheckReplaceable(target.path, entry); !replaceable) {
      return replaceable.failure();
    }
  }
  target.earlier.Reset(::open(target.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (target.earlier.IsOpen()) {
    bool unlocked = false;
    if (const int err = LockResultsFile(target.earlier.Get(), &unlocked); err == EWOULDBLOCK) {
      return Failure{"the results file " + shown + " is in use by another run; nothing was written",
                     EBUSY};
    } else if (err != 0) {
      return Failure{"could not lock the results file " + shown + ": " + std::strerror(err) +
                         "; nothing was written",
                     err};
    }
  }
  return target;
}

// A piece that may be joined: its file, open, and its lines as read back.
struct CheckedPiece {
  FileDescriptor file;
  ResumePoint point;
};

// Piece k (from 0) of `count`, found in piecesDir: there, a regular file no
// run still writes, of this plan, whole and complete. A Failure is the
// line that names the piece and says what to do.
Result<CheckedPiece> CheckPiece(const RangePiece& piece, std::size_t k, std::uint64_t count,
                                const std::string& piecesDir) {
  const std::string path = piecesDir + "/PSQP-" + piece.from + ".txt";
  const std::string which = "piece " + std::to_string(k + 1) + " of " + std::to_string(count) +
                            " (" + ShownText(piece.from) + " to " + ShownText(piece.to) + ", " +
                            ShownText(path) + ")";
  const std::string rerun =
      "; scan it with --part " + std::to_string(k + 1) + "/" + std::to_string(count) + " --resume";
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!file.IsOpen()) {
    if (errno == ENOENT) return Failure{which + " is missing" + rerun};
    return Failure{which + " cannot be read: " + std::strerror(errno)};
  }
  struct stat st {};
  if (::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return Failure{which + " is not a regular file"};
  }
  // A run that still writes the piece holds its lock (where the pieces'
  // file system gives no locks, the lines decide).
  bool unlocked = false;
  if (LockResultsFile(file.Get(), &unlocked, LockMode::kShared) == EWOULDBLOCK) {
    return Failure{which + " is still being written by a run"};
  }
  Result<ResumePoint> point = ReadResumePoint(path, piece.from, piece.to);
  if (!point) return Failure{which + " is not of this plan: " + point.reason()};
  if (point->keepBytes < point->fileBytes) {
    return Failure{which + " is torn: its last line is cut off" + rerun};
  }
  if (!point->complete) {
    return Failure{which + " is incomplete: " +
                   (point->fresh
                        ? std::string("it holds no line")
                        : "its last line is the square " + std::to_string(point->lastSquare)) +
                   ", before the piece's end" + rerun};
  }
  if (::fstat(file.Get(), &st) != 0 || static_cast<std::uint64_t>(st.st_size) != point->fileBytes) {
    return Failure{which + " changed while it was checked"};
  }
  return CheckedPiece{std::move(file), *point};
}

}  // namespace

bool IsPiecesFolder(const std::string& piecesDir, const std::string& outDir) {
  return SameFolder(piecesDir, outDir);
}

Result<JoinedFile> JoinPieces(const std::string& fromText, const std::string& toText,
                              std::uint64_t count, const std::string& piecesDir,
                              const std::string& outDir) {
  const auto pieces = SquareParts(fromText, toText, count);
  if (!pieces) return pieces.failure();
  Result<JoinTarget> target = CheckTarget(fromText, piecesDir, outDir);
  if (!target) return target.failure();
  JoinedFile joined{target->path};
  RemoveStaleTemporaries(outDir);

  // One piece at a time: opened, checked, copied while nothing is wrong so
  // far, and closed, so that any count of pieces joins with a few file
  // descriptors. Every piece is checked, also after a problem, so that all
  // are named at once, one line each.
  JoinTemporary out(outDir);
  const auto fail = [&joined](const std::string& what, int err) {
    return Failure{
        what + ShownText(joined.path) + ": " + std::strerror(err) + "; nothing was written", err};
  };
  std::string problems;
  for (std::size_t k = 0; k < pieces->size(); ++k) {
    const Result<CheckedPiece> piece = CheckPiece((*pieces)[k], k, count, piecesDir);
    if (!piece) {
      problems += (problems.empty() ? "" : "\n") + piece.reason();
      continue;
    }
    joined.lines += piece->point.lines;
    if (!problems.empty()) continue;
    if (!out.IsOpen()) {
      if (const int err = out.Create(); err != 0)
        return fail("could not create the joined file ", err);
      // Results files are readable by all, as the runs create them.
      if (::fchmod(out.fd(), 0644) != 0) return fail("could not create the joined file ", errno);
    }
    if (const int err = Copy(piece->file.Get(), out.fd(), piece->point.keepBytes); err != 0) {
      return fail("could not write the joined file ", err);
    }
    joined.bytes += piece->point.keepBytes;
  }
  if (!problems.empty()) return Failure{problems};
  assert(out.IsOpen());
  if (::fsync(out.fd()) != 0) return fail("could not write the joined file ", errno);
  if (const int err = out.PlaceAt(joined.path); err != 0) {
    return fail("could not create the joined file ", err);
  }
  joined.withoutLock = out.Unlocked();
  return joined;
}

}  // namespace velk
