#include "scan/ResultsFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <random>
#include <string_view>
#include <utility>

#include "scan/FileDescriptor.h"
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

constexpr std::string_view kTemporaryPrefix = ".velk-results-";
constexpr std::size_t kTemporaryLetters = 10;
constexpr std::string_view kTemporaryDigits = "0123456789abcdefghijklmnopqrstuvwxyz";

// Whether `name` is one of the temporary names a fresh start gives its
// new file before it takes the results file's name.
bool IsTemporaryName(std::string_view name) {
  if (name.size() != kTemporaryPrefix.size() + kTemporaryLetters ||
      name.substr(0, kTemporaryPrefix.size()) != kTemporaryPrefix) {
    return false;
  }
  for (const char c : name.substr(kTemporaryPrefix.size())) {
    if (kTemporaryDigits.find(c) == std::string_view::npos) return false;
  }
  return true;
}

// Whether `name` is a temporary name of --join's (mkostemp's six letters
// and digits after the prefix).
bool IsJoinTemporaryName(std::string_view name) {
  constexpr std::size_t kLetters = 6;
  if (name.size() != kJoinTemporaryPrefix.size() + kLetters ||
      name.substr(0, kJoinTemporaryPrefix.size()) != kJoinTemporaryPrefix) {
    return false;
  }
  for (const char c : name.substr(kJoinTemporaryPrefix.size())) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

bool SameEntry(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether two open files are the same file.
bool SameFile(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && SameEntry(sa, sb);
}

// The new file of a fresh start: empty, open for appending and locked
// before it has the results file's name, so that a start that finds it
// there finds it locked.
class NewFile {
 public:
  explicit NewFile(std::string folder) : folder_(std::move(folder)) {}
  ~NewFile() {
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
  }
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  // 0 or the errno. Where the file system has unnamed files (O_TMPFILE)
  // the file is locked before it has any name at all.
  int Create() {
    // Naming an unnamed file goes through /proc/self/fd.
    if (::access("/proc/self/fd", X_OK) == 0) {
      fd_.Reset(::open(folder_.c_str(), O_TMPFILE | O_RDWR | O_APPEND | O_CLOEXEC, 0644));
    }
    if (fd_.IsOpen()) {
      if (const int err = LockResultsFile(fd_.Get(), &unlocked_); err != 0) return err;
      unnamed_ = true;
      return 0;
    }
    // No unnamed files here: a named one, locked right after.
    const int err = WithTemporaryName([this](const std::string& candidate) {
      fd_.Reset(::open(candidate.c_str(), O_CREAT | O_EXCL | O_RDWR | O_APPEND | O_CLOEXEC, 0644));
      return fd_.IsOpen() ? 0 : errno;
    });
    return err != 0 ? err : LockResultsFile(fd_.Get(), &unlocked_);
  }

  // Gives the file the name `path`, where nothing has that name now; EEXIST
  // when something took it first (nothing is replaced).
  int PlaceWhereFree(const std::string& path) {
    if (unnamed_) return LinkUnnamed(path);
    if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
      temporary_.clear();
      return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // No exclusive rename on this file system: a second name, then the
    // temporary one dropped (link never replaces a name either).
    if (::link(temporary_.c_str(), path.c_str()) != 0) return errno;
    ::unlink(temporary_.c_str());
    temporary_.clear();
    return 0;
  }

  // Gives the file the name `path`, replacing what has it (the caller holds
  // that file's lock).
  int PlaceOver(const std::string& path) {
    if (unnamed_) {
      // rename needs a name to move: a temporary one, the file already locked.
      const int err = WithTemporaryName(
          [this](const std::string& candidate) { return LinkUnnamed(candidate); });
      if (err != 0) return err;
      unnamed_ = false;
    }
    if (::rename(temporary_.c_str(), path.c_str()) != 0) return errno;
    temporary_.clear();
    return 0;
  }

  // Hands the open file over.
  FileDescriptor Release() { return std::move(fd_); }
  // Its file system gives no locks: the file is written without one.
  bool Unlocked() const { return unlocked_; }

 private:
  // The one maker of the temporary names: tries fresh ones in the folder
  // until `take` (0 or the errno) gets one that was free, which becomes the
  // file's name; EEXIST after 16 names that were all taken.
  template <class Take>
  int WithTemporaryName(Take take) {
    std::random_device device;
    std::mt19937_64 generator((static_cast<std::uint64_t>(device()) << 32) ^
                              static_cast<std::uint64_t>(::getpid()));
    for (int attempt = 0; attempt < 16; ++attempt) {
      std::string candidate = folder_ + "/" + std::string(kTemporaryPrefix);
      for (std::size_t i = 0; i < kTemporaryLetters; ++i) {
        candidate += kTemporaryDigits[generator() % kTemporaryDigits.size()];
      }
      const int err = take(candidate);
      if (err == 0) {
        temporary_ = std::move(candidate);
        return 0;
      }
      if (err != EEXIST) return err;
    }
    return EEXIST;
  }

  int LinkUnnamed(const std::string& path) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_.Get());
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      return errno;
    }
    return 0;
  }

  std::string folder_;
  FileDescriptor fd_;
  bool unlocked_ = false;
  bool unnamed_ = false;
  std::string temporary_;  // the file's name while it has one of its own
};

Failure CannotCreate(const std::string& shown, int error) {
  return Failure{"Could not create the results file " + shown + ": " + Reason(error) + "."};
}

Failure InUse(const std::string& shown) {
  return Failure{"The results file " + shown +
                     " is in use by another run; nothing was deleted. Stop that run or choose "
                     "another first number.",
                 EBUSY};
}

// What a phase of a fresh start did with the name: took it, or found that
// another run took or replaced it meanwhile, so that the start looks again.
enum class Taking { kTaken, kLookAgain };

// Where no file has the name: the new file, locked already, takes it
// without replacing anything.
Result<Taking> TakeFreeName(NewFile& created, const std::string& path, const std::string& shown) {
  int err = created.Create();
  if (err == 0) err = created.PlaceWhereFree(path);
  if (err == EEXIST) return Taking::kLookAgain;  // another start took the name first
  if (err != 0) return CannotCreate(shown, err);
  return Taking::kTaken;
}

// The earlier file at path (entry: its lstat), open and locked, held so
// until the new file has taken its place, so that a run that has either of
// them open sees it locked; no descriptor when a run replaced it while this
// start took the lock (look again). A link is followed to the file it names
// (which a run may have open), a file in its place never (no open blocks: a
// FIFO opens at once). The file that heldFd has open (the same run's)
// counts as locked.
Result<FileDescriptor> LockEarlier(const std::string& path, const struct stat& entry, int heldFd,
                                   const std::string& shown) {
  if (Result<> replaceable = CheckReplaceable(path, entry); !replaceable) {
    return replaceable.failure();
  }
  const int follow = S_ISLNK(entry.st_mode) ? 0 : O_NOFOLLOW;
  FileDescriptor old(::open(path.c_str(), O_RDONLY | follow | O_NONBLOCK | O_CLOEXEC));
  if (!old.IsOpen() && errno == EACCES) {
    old.Reset(::open(path.c_str(), O_WRONLY | follow | O_NONBLOCK | O_CLOEXEC));
  }
  const auto cannotLock = [&shown](int error) {
    return Failure{"Could not lock the old results file " + shown + ": " + Reason(error) + "."};
  };
  if (!old.IsOpen()) return cannotLock(errno);
  const bool ours = heldFd >= 0 && SameFile(old.Get(), heldFd);
  bool unlocked = false;  // the new file, on the same file system, says so
  if (const int err = ours ? 0 : LockResultsFile(old.Get(), &unlocked); err != 0) {
    return err == EWOULDBLOCK ? InUse(shown) : cannotLock(err);
  }
  struct stat now {};
  if (::lstat(path.c_str(), &now) != 0 || !SameEntry(now, entry)) return FileDescriptor();
  return old;
}

// The new file takes the place of the earlier one, locked in `old` (link:
// the name is a symbolic link): refused where `earlier` keeps one that
// holds results, first kept as a numbered backup where it says so. Gives
// where the backup is (empty: none). A refusal after the backup puts the
// earlier file back to its name.
Result<std::string> ReplaceEarlier(NewFile& created, const std::string& path, bool link,
                                   const FileDescriptor& old, EarlierFile earlier,
                                   const std::string& shown) {
  struct stat opened {};
  const bool holdsLines = ::fstat(old.Get(), &opened) == 0 && opened.st_size > 0;
  if (earlier == EarlierFile::kRefuseNonEmpty && holdsLines) {
    return Failure{"The results file " + shown +
                       " already holds results; it is left as it is. Choose another first "
                       "number or folder, or remove it first.",
                   EEXIST};
  }
  if (const int err = created.Create(); err != 0) return CannotCreate(shown, err);
  // An empty file holds nothing to keep (a pass that stepped no square); a
  // link is kept as the link. The backup comes last before the new file
  // takes the name, under the old file's lock, so that a refusal after it
  // cannot leave two names for one earlier file.
  KeptBackup backup;
  if (earlier == EarlierFile::kKeepNumberedBackup && (holdsLines || link)) {
    Result<KeptBackup> kept = KeepNumberedBackup(path);
    if (!kept) {
      return Failure{"Could not keep the earlier results file " + shown +
                     " as a numbered backup: " + Reason(kept.failure().error) +
                     ". Nothing was changed."};
    }
    backup = std::move(*kept);
  }
  // A backup made by renaming left the name free: nothing is replaced then.
  const int err = backup.moved ? created.PlaceWhereFree(path) : created.PlaceOver(path);
  if (err == 0) return std::move(backup.path);
  // The earlier file goes back to its own name: renamed back where it was
  // moved (never over a file that took the name since), its second name
  // dropped where it was linked.
  if (backup.moved) {
    ::renameat2(AT_FDCWD, backup.path.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
  } else if (!backup.path.empty()) {
    ::unlink(backup.path.c_str());
  }
  return err == EEXIST ? InUse(shown) : CannotCreate(shown, err);
}

}  // namespace

int LockResultsFile(int fd, bool* unlocked, LockMode mode) {
  *unlocked = false;
  if (::flock(fd, (mode == LockMode::kShared ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0) return 0;
  const int err = errno;
  // What file systems without locks answer: an NFS mount without its lock
  // service ENOLCK, others EOPNOTSUPP or EINVAL.
  if (err == ENOLCK || err == EOPNOTSUPP || err == EINVAL) {
    *unlocked = true;
    return 0;
  }
  return err;
}

// Fresh starts' temporaries are empty (a start locks its temporary before
// anyone can see it, or at once after creating it where the file system
// has no unnamed files); a join's holds the pieces copied so far, and its
// join locks it at once after creating it and makes sure then that no
// sweep removed it in between.
void RemoveStaleTemporaries(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    const bool join = IsJoinTemporaryName(entry->d_name);
    if (!join && !IsTemporaryName(entry->d_name)) continue;
    const std::string path = folder + "/" + entry->d_name;
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened {};
    struct stat named {};
    // One that cannot be locked is left: it may be a run's (also where the
    // file system gives no locks to tell).
    bool unlocked = false;
    if (!fd.IsOpen() || ::fstat(fd.Get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
        (!join && opened.st_size != 0) || LockResultsFile(fd.Get(), &unlocked) != 0 || unlocked) {
      continue;
    }
    // Still the file that was locked (and a start's still empty): nobody
    // renamed it into place in between.
    if (::lstat(path.c_str(), &named) == 0 && SameEntry(opened, named) &&
        (join || named.st_size == 0)) {
      ::unlink(path.c_str());
    }
  }
  ::closedir(dir);
}

Result<> CheckReplaceable(const std::string& path, const struct stat& entry) {
  const std::string shown = ShownText(path);
  struct stat target = entry;
  if (S_ISLNK(entry.st_mode) && ::stat(path.c_str(), &target) != 0) {
    return Failure{"The results file " + shown +
                   " is a symbolic link to a file that does not exist; it is left as it is. "
                   "Remove it or choose another first number."};
  }
  if (S_ISDIR(target.st_mode)) {
    return Failure{"Could not delete the old results file " + shown + ": " + Reason(EISDIR) + "."};
  }
  // Replacing is up to the folder's protection, but a file its user may
  // not write holds results that are not this run's to delete.
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES) {
    return Failure{"The results file " + shown +
                   " is write-protected; it is left as it is. Make it writable, remove it or "
                   "choose another folder or first number."};
  }
  return {};
}

ResultsFile::~ResultsFile() {
  Close();
}

ResultsFile::ResultsFile(ResultsFile&& other) noexcept
    : fd_(std::move(other.fd_)),
      path_(std::move(other.path_)),
      backupPath_(std::move(other.backupPath_)),
      device_(other.device_),
      inode_(other.inode_),
      size_(other.size_),
      leftSize_(other.leftSize_),
      leftSeconds_(other.leftSeconds_),
      leftNanoseconds_(other.leftNanoseconds_),
      pending_(std::move(other.pending_)),
      torn_(other.torn_),
      tornError_(other.tornError_),
      unlocked_(other.unlocked_) {}

ResultsFile& ResultsFile::operator=(ResultsFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::move(other.fd_);
    path_ = std::move(other.path_);
    backupPath_ = std::move(other.backupPath_);
    device_ = other.device_;
    inode_ = other.inode_;
    size_ = other.size_;
    leftSize_ = other.leftSize_;
    leftSeconds_ = other.leftSeconds_;
    leftNanoseconds_ = other.leftNanoseconds_;
    pending_ = std::move(other.pending_);
    torn_ = other.torn_;
    tornError_ = other.tornError_;
    unlocked_ = other.unlocked_;
  }
  return *this;
}

Result<> ResultsFile::CreateFresh(const std::string& path, const ResultsFile& held,
                                  EarlierFile earlier) {
  const std::string shown = ShownText(path);
  const std::string folder = FolderOf(path);
  RemoveStaleTemporaries(folder);

  // The name is taken under a lock: an earlier file is locked (and checked
  // to be still the one of that name) before anything replaces it, and
  // where there is none the new file, locked already, takes the free name
  // without replacing anything. Of two starts at once, one writes and the
  // other finds the file locked. A start that loses a race to a run that
  // has ended looks again.
  for (int attempt = 0; attempt < 8; ++attempt) {
    NewFile created(folder);
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0) {
      if (errno != ENOENT) return CannotCreate(shown, errno);
      const Result<Taking> taken = TakeFreeName(created, path, shown);
      if (!taken) return taken.failure();
      if (*taken == Taking::kLookAgain) continue;
      Adopt(created.Release(), path, {}, created.Unlocked());
      return {};
    }
    const Result<FileDescriptor> old = LockEarlier(path, entry, held.fd_.Get(), shown);
    if (!old) return old.failure();
    if (!old->IsOpen()) continue;
    Result<std::string> backup =
        ReplaceEarlier(created, path, S_ISLNK(entry.st_mode), *old, earlier, shown);
    if (!backup) return backup.failure();
    Adopt(created.Release(), path, std::move(*backup), created.Unlocked());
    return {};
  }
  return Failure{"The results file " + shown +
                 " kept changing while this run tried to take it over; nothing was deleted. "
                 "Stop the other runs that start in that folder, or choose another first number."};
}

void ResultsFile::Adopt(FileDescriptor fd, const std::string& path, std::string backup,
                        bool unlocked) {
  Close();
  struct stat st {};
  ::fstat(fd.Get(), &st);
  fd_ = std::move(fd);
  path_ = path;
  backupPath_ = std::move(backup);
  device_ = st.st_dev;
  inode_ = st.st_ino;
  size_ = static_cast<std::uint64_t>(st.st_size);
  leftSize_ = size_;
  leftSeconds_ = st.st_mtim.tv_sec;
  leftNanoseconds_ = st.st_mtim.tv_nsec;
  torn_ = false;
  unlocked_ = unlocked;
  pending_.clear();
  pending_.reserve(kBatchBytes + 512);
}

Result<> ResultsFile::OpenAppend(const std::string& path) {
  return Open(path, nullptr);
}

Result<> ResultsFile::OpenToContinue(const std::string& path, const KeptLines& kept) {
  return Open(path, &kept);
}

Result<> ResultsFile::Open(const std::string& path, const KeptLines* kept) {
  const auto cannot = [&path](int error) {
    return Failure{
        "Could not open the results file " + ShownText(path) + ": " + Reason(error) + ".", error};
  };
  // Never blocks (a FIFO in the file's place opens at once, and is refused).
  // A file to continue must be there still.
  const int create = kept == nullptr ? O_CREAT : 0;
  FileDescriptor fd(
      ::open(path.c_str(), create | O_RDWR | O_APPEND | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!fd.IsOpen()) return cannot(errno);
  struct stat st {};
  bool unlocked = false;
  int err = ::fstat(fd.Get(), &st) != 0 ? errno
            : !S_ISREG(st.st_mode)      ? EINVAL
                                        : LockResultsFile(fd.Get(), &unlocked);
  // The cut, under the lock that the run then keeps: only a file as it was
  // read loses the bytes after its last whole line.
  if (err == 0 && kept != nullptr) {
    if (static_cast<std::uint64_t>(st.st_size) != kept->fileBytes) {
      err = ESTALE;
    } else if (::ftruncate(fd.Get(), static_cast<off_t>(kept->keepBytes)) != 0) {
      err = errno;
    }
  }
  if (err == 0 && ::fcntl(fd.Get(), F_SETFL, O_APPEND) != 0) err = errno;
  if (err != 0) return cannot(err);
  Adopt(std::move(fd), path, {}, unlocked);
  return {};
}

int ResultsFile::CheckPlace(struct stat* opened) const noexcept {
  struct stat named {};
  if (::fstat(fd_.Get(), opened) != 0) return errno;
  if (opened->st_nlink == 0 || ::lstat(path_.c_str(), &named) != 0 || named.st_dev != device_ ||
      named.st_ino != inode_) {
    return ESTALE;
  }
  return 0;
}

bool ResultsFile::AsLeft(const struct stat& opened) const noexcept {
  return static_cast<std::uint64_t>(opened.st_size) == leftSize_ &&
         opened.st_mtim.tv_sec == leftSeconds_ && opened.st_mtim.tv_nsec == leftNanoseconds_;
}

void ResultsFile::Remember() noexcept {
  struct stat st {};
  if (::fstat(fd_.Get(), &st) != 0) return;  // the next check fails on fstat itself
  leftSize_ = static_cast<std::uint64_t>(st.st_size);
  leftSeconds_ = st.st_mtim.tv_sec;
  leftNanoseconds_ = st.st_mtim.tv_nsec;
}

void ResultsFile::Append(std::string_view text) {
  pending_.append(text);
  pending_.append("\r\n");
}

WriteFailure ResultsFile::Flush() {
  WriteFailure failure;
  if (!fd_.IsOpen()) {
    if (!pending_.empty()) failure.error = EBADF;
    pending_.clear();
    return failure;
  }
  // Lines written to a file that is no longer the folder's are lost to
  // everyone: the run stops instead of going on writing them.
  struct stat opened {};
  if (const int err = CheckPlace(&opened); err != 0) {
    failure.error = err;
    failure.fileGone = err == ESTALE;
    pending_.clear();
    return failure;
  }
  // Another writer's bytes (or a cut) in the file: lines appended now would
  // follow them, so the run writes nothing more and says so. What is there
  // is left for --resume to check line by line.
  if (!AsLeft(opened)) {
    failure.error = ESTALE;
    failure.fileChanged = true;
    pending_.clear();
    return failure;
  }
  if (pending_.empty()) return failure;
  // A part of a line that an earlier cut-back could not remove goes first:
  // O_APPEND would put the batch after it.
  if (torn_) {
    CutBack(failure);
    if (torn_) {
      failure.error = tornError_;
      failure.torn = true;
      pending_.clear();
      return failure;
    }
  }
  const char* data = pending_.data();
  std::size_t left = pending_.size();
  while (left > 0) {
    const ssize_t written = ::write(fd_.Get(), data, left);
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
  Remember();
  return failure;
}

// Cuts the file back to the whole lines before the batch. Never extends it:
// when it is shorter than that (changed by something else), cuts to its
// last whole line instead.
void ResultsFile::CutBack(WriteFailure& failure) noexcept {
  struct stat st {};
  if (::fstat(fd_.Get(), &st) != 0) return;
  const auto actual = static_cast<std::uint64_t>(st.st_size);
  std::uint64_t keep = size_;
  if (actual < size_) {
    failure.fileChanged = true;
    keep = 0;
    char buffer[4096];
    std::uint64_t end = actual;
    while (end > 0 && keep == 0) {
      const std::uint64_t begin = end > sizeof buffer ? end - sizeof buffer : 0;
      const ssize_t got = ::pread(fd_.Get(), buffer, static_cast<std::size_t>(end - begin),
                                  static_cast<off_t>(begin));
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
  if (keep < actual && ::ftruncate(fd_.Get(), static_cast<off_t>(keep)) != 0) {
    // The part of a line stays for now; the next flush tries again first.
    torn_ = true;
    tornError_ = errno;
    failure.torn = true;
  }
  size_ = std::min(keep, actual);
  Remember();
}

void ResultsFile::Close() noexcept {
  if (fd_.IsOpen()) {
    (void)Flush();
    fd_.Reset();
  }
}

}  // namespace velk
