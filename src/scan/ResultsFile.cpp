#include "scan/ResultsFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <utility>

#include "scan/NumberedBackup.h"
#include "scan/ShownText.h"

namespace velk {
namespace {

std::string Reason(int error) {
  return std::strerror(error);
}

// The folder part of a path ("." when it has none).
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A new empty file with a name of its own in `folder`, open for appending.
int CreateUnique(const std::string& folder, std::string* name) {
  std::random_device device;
  std::mt19937_64 generator((static_cast<std::uint64_t>(device()) << 32) ^
                            static_cast<std::uint64_t>(::getpid()));
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string candidate = folder + "/.velk-results-";
    for (int i = 0; i < 10; ++i) candidate += kDigits[generator() % 36];
    const int fd =
        ::open(candidate.c_str(), O_CREAT | O_EXCL | O_RDWR | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0 || errno != EEXIST) {
      *name = std::move(candidate);
      return fd;
    }
  }
  errno = EEXIST;
  return -1;
}

// Closes fd on leaving the scope.
struct FdGuard {
  int fd = -1;
  ~FdGuard() {
    if (fd >= 0) ::close(fd);
  }
};

// Takes the run's lock on fd: 0, or the errno (EWOULDBLOCK: another run
// holds it). A file system without locks gives 0: the run goes on unlocked
// rather than refusing to save at all.
int Lock(int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
  const int err = errno;
  if (err == ENOLCK || err == EOPNOTSUPP || err == EINVAL) return 0;
  return err;
}

// Whether two open files are the same file.
bool SameFile(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace

ResultsFile::~ResultsFile() {
  Close();
}

ResultsFile::ResultsFile(ResultsFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      backupPath_(std::move(other.backupPath_)),
      size_(other.size_),
      pending_(std::move(other.pending_)),
      torn_(other.torn_),
      tornError_(other.tornError_) {}

ResultsFile& ResultsFile::operator=(ResultsFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    backupPath_ = std::move(other.backupPath_);
    size_ = other.size_;
    pending_ = std::move(other.pending_);
    torn_ = other.torn_;
    tornError_ = other.tornError_;
  }
  return *this;
}

std::string ResultsFile::CreateFresh(const std::string& path, const ResultsFile& held,
                                     EarlierFile earlier) {
  const std::string shown = ShownText(path);
  bool keepEarlier = false;
  // Hold the old file's lock until the new file has taken its place, so a
  // run that has either of them open sees it locked.
  FdGuard old;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) {
      struct stat target {};
      if (::stat(path.c_str(), &target) != 0) {
        return "The results file " + shown +
               " is a symbolic link to a file that does not exist; it is left as it is. "
               "Remove it or choose another first number.";
      }
      // A link to an existing file is replaced by the new file, as the
      // old file would be; its target is not touched (a backup keeps the
      // link itself).
      keepEarlier = earlier == EarlierFile::kKeepNumberedBackup;
    } else if (S_ISDIR(st.st_mode)) {
      return "Could not delete the old results file " + shown + ": " + Reason(EISDIR) + ".";
    } else {
      old.fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      // A file this run may not read cannot be locked, nor be another run's
      // results file (runs create them readable).
      const bool ours = old.fd >= 0 && held.IsOpen() && SameFile(old.fd, held.fd_);
      const int err = old.fd >= 0 && !ours ? Lock(old.fd) : 0;
      if (err != 0) {
        if (err == EWOULDBLOCK) {
          return "The results file " + shown +
                 " is in use by another run; nothing was deleted. Stop that run or choose "
                 "another first number.";
        }
        return "Could not lock the old results file " + shown + ": " + Reason(err) + ".";
      }
      // An empty file holds nothing to keep (a pass that stepped no square).
      keepEarlier = earlier == EarlierFile::kKeepNumberedBackup && st.st_size > 0;
    }
  } else if (errno != ENOENT) {
    return "Could not create the results file " + shown + ": " + Reason(errno) + ".";
  }

  std::string temporary;
  const int fd = CreateUnique(FolderOf(path), &temporary);
  if (fd < 0) return "Could not create the results file " + shown + ": " + Reason(errno) + ".";
  // Nobody else knows the new name yet: the lock cannot be taken first.
  int err = Lock(fd);
  // The backup comes last before the rename, under the old file's lock, so
  // that a refusal after it cannot leave two names for one earlier file.
  std::string backup;
  bool moved = false;
  if (err == 0 && keepEarlier) {
    const int backupError = KeepNumberedBackup(path, &backup, &moved);
    if (backupError != 0) {
      ::close(fd);
      ::unlink(temporary.c_str());
      return "Could not keep the earlier results file " + shown +
             " as a numbered backup: " + Reason(backupError) + ". Nothing was changed.";
    }
  }
  if (err == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) err = errno;
  if (err != 0) {
    ::close(fd);
    ::unlink(temporary.c_str());
    // The earlier file goes back to its own name: renamed back where it was
    // moved, its second name dropped where it was linked.
    if (!backup.empty()) {
      if (moved) {
        ::rename(backup.c_str(), path.c_str());
      } else {
        ::unlink(backup.c_str());
      }
    }
    return "Could not create the results file " + shown + ": " + Reason(err) + ".";
  }
  Close();
  fd_ = fd;
  path_ = path;
  backupPath_ = std::move(backup);
  size_ = 0;
  torn_ = false;
  pending_.clear();
  pending_.reserve(kBatchBytes + 512);
  return {};
}

int ResultsFile::OpenAppend(const std::string& path) {
  const int fd = ::open(path.c_str(), O_CREAT | O_RDWR | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  struct stat st {};
  int err = Lock(fd);
  if (err == 0 && ::fstat(fd, &st) != 0) err = errno;
  if (err != 0) {
    ::close(fd);
    return err;
  }
  Close();
  fd_ = fd;
  path_ = path;
  backupPath_.clear();
  size_ = static_cast<std::uint64_t>(st.st_size);
  torn_ = false;
  pending_.clear();
  pending_.reserve(kBatchBytes + 512);
  return 0;
}

void ResultsFile::Append(std::string_view text) {
  pending_.append(text);
  pending_.append("\r\n");
}

WriteFailure ResultsFile::Flush() {
  WriteFailure failure;
  if (pending_.empty()) return failure;
  if (fd_ < 0) {
    pending_.clear();
    failure.error = EBADF;
    return failure;
  }
  // A part of a line that an earlier cut-back could not remove goes first:
  // O_APPEND would put the batch after it.
  if (torn_) {
    CutBack(failure);
    if (torn_) {
      failure.error = tornError_;
      pending_.clear();
      return failure;
    }
  }
  const char* data = pending_.data();
  std::size_t left = pending_.size();
  while (left > 0) {
    const ssize_t written = ::write(fd_, data, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      failure.error = written < 0 ? errno : ENOSPC;
      CutBack(failure);
      pending_.clear();
      return failure;
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  size_ += pending_.size();
  pending_.clear();
  return failure;
}

// Cuts the file back to the whole lines before the batch. Never extends it:
// when it is shorter than that (changed by something else), cuts to its
// last whole line instead.
void ResultsFile::CutBack(WriteFailure& failure) noexcept {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return;
  const auto actual = static_cast<std::uint64_t>(st.st_size);
  std::uint64_t keep = size_;
  if (actual < size_) {
    failure.fileChanged = true;
    keep = 0;
    char buffer[4096];
    std::uint64_t end = actual;
    while (end > 0 && keep == 0) {
      const std::uint64_t begin = end > sizeof buffer ? end - sizeof buffer : 0;
      const ssize_t got =
          ::pread(fd_, buffer, static_cast<std::size_t>(end - begin), static_cast<off_t>(begin));
      if (got <= 0) break;
      for (ssize_t i = got - 1; i >= 0; --i) {
        if (buffer[i] == '\n') {
          keep = begin + static_cast<std::uint64_t>(i) + 1;
          break;
        }
      }
      end = begin;
    }
  }
  torn_ = false;
  if (keep < actual && ::ftruncate(fd_, static_cast<off_t>(keep)) != 0) {
    // The part of a line stays for now; the next flush tries again first.
    torn_ = true;
    tornError_ = errno;
  }
  size_ = std::min(keep, actual);
}

void ResultsFile::Close() noexcept {
  if (fd_ >= 0) {
    (void)Flush();
    ::close(fd_);
    fd_ = -1;
  }
}

}  // namespace velk
