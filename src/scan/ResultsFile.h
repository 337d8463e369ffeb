// ResultsFile: the open results file (FileNo). POSIX I/O.
//
// Lines are gathered and written in batches: Append adds a line and CR LF
// to the pending bytes, Flush writes them with one write(2). The scan
// flushes before every real yield to the sink, at every line from 10^12
// (where a step yields inside), at a stop and at the end of a pass, and
// whenever kBatchBytes are pending; so a line is on disk before any sink
// gets it (the window, velk-scan's stdout), and a kill leaves the first lines of an
// undisturbed run. A SIGKILL that lands inside a write(2) can stop it at a
// page boundary (nothing can hold that signal off, and no write to a file
// is all-or-nothing), so the last of them may be a part of a line without
// its CR LF; --resume cuts that part before it continues.
//
// A failed Flush puts none of its batch on disk: the file is cut back to
// the lines before the batch and the batch is dropped; the scan rewinds to
// a pause just before the batch's first line (so a resume steps those
// numbers again and writes their lines once).
//
// The file is locked (flock) while it is open, so that a second run on the
// same file is refused instead of deleting it or writing into it; where the
// file system gives no locks the run goes on without (LockResultsFile). Every flush first checks
// that the file is still the folder's file of that name (same device and
// inode, not unlinked): a file removed, renamed or replaced under the run,
// or its folder with it, fails the flush (fileGone) instead of taking lines
// that no one will read. It also checks that the file is as this run's
// own writes left it (its size and modification time): a file that
// something else cut, appended to or wrote into fails the flush
// (fileChanged) and gets nothing more from this run, so that its lines
// are never mixed with another writer's bytes. (A write of the same size
// within the clock tick of the run's own last write cannot be told from
// it.) Move-only; closes on destruction.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "scan/FileDescriptor.h"
#include "scan/Result.h"

namespace velk {

struct WriteFailure {
  int error = 0;  // the errno of the failed write; 0: none
  // Something else changed the file: with error ESTALE its size or time was
  // not what this run's writes left, found before writing (nothing was
  // written); with another error it was shorter than the lines written to
  // it, found when cutting back.
  bool fileChanged = false;
  bool fileGone = false;  // the file is no longer the folder's (error ESTALE)
  bool torn = false;      // the cut-back failed too: the file may end in a part of a line
  explicit operator bool() const noexcept { return error != 0; }
};

// What a fresh start does with an earlier file of the same name.
enum class EarlierFile {
  kReplace,         // deleted: the new file takes its name
  kRefuseNonEmpty,  // one that holds anything refuses the start (EEXIST); an empty one is replaced
  kKeepNumberedBackup,  // kept as name.~N~ (NumberedBackup), unless it is empty
};

// The one locking rule of results files, for every run that writes one (a
// fresh start, a resume, a join): it writes the file while it holds the
// file's lock, so that a second run on the file is refused. Takes it
// without waiting: 0 when the run may write the file, EWOULDBLOCK when
// another run holds it, or another errno. Where the file system gives no
// locks (flock answers ENOLCK, EOPNOTSUPP or EINVAL: an NFS mount without
// its lock service, some FUSE file systems) the run goes on without the
// lock, as it would on any file system without that safety net: 0, and
// *unlocked is set (a second run on such a file goes unseen until the
// checks of a flush find its bytes, so velk-scan says so). A reader (the
// pieces of a join) takes the lock shared only to see whether a run still
// writes the file.
enum class LockMode { kExclusive, kShared };
int LockResultsFile(int fd, bool* unlocked, LockMode mode = LockMode::kExclusive);

// The temporary files of --join in the folder of the joined file: this
// prefix and six letters or digits.
inline constexpr std::string_view kJoinTemporaryPrefix = ".velk-join-";

// Removes the temporary files that killed fresh starts and joins left in
// `folder`: those of their name patterns that no start or join has locked
// (a fresh start's also only when empty). Every fresh start and join does
// this first.
void RemoveStaleTemporaries(const std::string& folder);

// Whether what stands at `path` (entry: its lstat) may be replaced by a
// fresh start or a join: not a dangling symbolic link, nor a folder, nor a
// file its user may not write (which holds results that are not this run's
// to delete, even where the folder would allow it). The one rule of both.
Result<> CheckReplaceable(const std::string& path, const struct stat& entry);

class ResultsFile {
 public:
  static constexpr std::size_t kBatchBytes = 64 * 1024;

  ResultsFile() = default;
  ~ResultsFile();
  ResultsFile(ResultsFile&& other) noexcept;
  ResultsFile& operator=(ResultsFile&& other) noexcept;
  ResultsFile(const ResultsFile&) = delete;
  ResultsFile& operator=(const ResultsFile&) = delete;

  // The fresh start's file at `path`, a new empty file, locked and open for
  // appending. Before it takes the name:
  // - an earlier file of that name is locked, so that a run that holds it
  //   refuses this start and nothing is deleted; where there is none, the
  //   new file takes the free name without replacing anything, so that of
  //   two starts at once exactly one writes and the other is refused as if
  //   the file were in use;
  // - an earlier file its user may not write is refused and left alone, as
  //   is a dangling symbolic link; a link to a file is replaced (its target
  //   is not touched);
  // - `earlier` decides what becomes of an earlier file (see EarlierFile):
  //   with kKeepNumberedBackup it keeps its lines under a numbered backup
  //   name first (BackupPath), and when that fails nothing changes;
  // - temporary files that killed starts left in the folder are removed
  //   (only those that no run has locked).
  // The file that `held` has open (the same run's, left open by a stop at
  // 0) counts as free. A Failure names the path; its error is EEXIST when
  // kRefuseNonEmpty found an earlier file that holds results (a front end
  // may say how to ask for replacing it), EBUSY when another run holds the
  // file, 0 for any other reason.
  Result<> CreateFresh(const std::string& path, const ResultsFile& held,
                       EarlierFile earlier = EarlierFile::kReplace);

  // Opens an existing (or new) file for appending, keeping its content, and
  // locks it. Never blocks, never follows a link; refuses what is not a
  // regular file (EINVAL). A Failure carries the errno (EWOULDBLOCK:
  // another run has it open).
  Result<> OpenAppend(const std::string& path);

  // The lines of a file read back to be continued: its size when it was
  // read and the bytes of its whole lines.
  struct KeptLines {
    std::uint64_t fileBytes = 0;
    std::uint64_t keepBytes = 0;
  };
  // As OpenAppend for a file that must be there, as `kept` says it was read
  // (ESTALE otherwise): cuts it back to its whole lines under the lock that
  // the run then holds, so that no other run can come between the check,
  // the cut and the lines appended.
  Result<> OpenToContinue(const std::string& path, const KeptLines& kept);

  bool IsOpen() const noexcept { return fd_.IsOpen(); }
  // The path of the file last opened, also after Close.
  const std::string& Path() const noexcept { return path_; }
  // The file is written without its lock: its file system gives none.
  bool WrittenUnlocked() const noexcept { return unlocked_; }
  // Where the last fresh start kept the earlier file; empty: it kept none.
  const std::string& BackupPath() const noexcept { return backupPath_; }

  // Adds text and CR LF to the pending bytes; no system call.
  void Append(std::string_view text);
  std::size_t PendingBytes() const noexcept { return pending_.size(); }
  // Checks that the file is still the folder's (fileGone otherwise) and as
  // this run left it (fileChanged otherwise; nothing is written then), then
  // writes the pending bytes. On failure the file is cut back to its last
  // whole line before the batch (never beyond what is really there) and the
  // batch is dropped. A file that is not open fails with EBADF.
  WriteFailure Flush();

  // Flushes (a failure here has no one to report to) and closes.
  void Close() noexcept;

 private:
  Result<> Open(const std::string& path, const KeptLines* kept);
  void Adopt(FileDescriptor fd, const std::string& path, std::string backup, bool unlocked);
  // 0 while the open file is the folder's file of its name; ESTALE when
  // not, or the errno of fstat. *opened: the open file's status.
  int CheckPlace(struct stat* opened) const noexcept;
  // Whether the file's status is what this run's own writes left.
  bool AsLeft(const struct stat& opened) const noexcept;
  // Takes the file's size and time after a write of this run's own.
  void Remember() noexcept;
  void CutBack(WriteFailure& failure) noexcept;

  FileDescriptor fd_;
  std::string path_;
  std::string backupPath_;
  std::uint64_t device_ = 0;  // the open file's identity, for CheckPlace
  std::uint64_t inode_ = 0;
  std::uint64_t size_ = 0;  // bytes of whole lines on disk
  // The file's size and modification time as this run's last write or cut
  // left them (above size_ while a cut-back failed).
  std::uint64_t leftSize_ = 0;
  std::int64_t leftSeconds_ = 0;
  std::int64_t leftNanoseconds_ = 0;
  std::string pending_;
  bool torn_ = false;  // a cut-back failed: the file may end in a part of a line
  int tornError_ = 0;  // the errno of that cut-back
  bool unlocked_ = false;
};

}  // namespace velk
