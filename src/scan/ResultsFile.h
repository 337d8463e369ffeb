// ResultsFile: the open results file (FileNo). POSIX I/O.
//
// Lines are gathered and written in batches: Append adds a line and CR LF
// to the pending bytes, Flush writes them with one write(2). The scan
// flushes before every real yield to the window, at every line from 10^12
// (where a step yields inside), before a list cut, at a stop and at the end
// of a pass, and whenever kBatchBytes are pending; so a line is on disk
// before the window can show it, and a kill leaves only whole lines: the
// first lines of an undisturbed run.
//
// A failed Flush puts none of its batch on disk: the file is cut back to
// the lines before the batch and the batch is dropped; the scan rewinds to
// a pause just before the batch's first line (so a resume steps those
// numbers again and writes their lines once).
//
// The file is locked (flock) while it is open, so that a second run on the
// same file is refused instead of deleting it. Move-only; closes on
// destruction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velk {

struct WriteFailure {
  int error = 0;             // the errno of the failed write; 0: none
  bool fileChanged = false;  // the file was shorter than the lines written to it
  explicit operator bool() const noexcept { return error != 0; }
};

// What a fresh start does with an earlier file of the same name.
enum class EarlierFile {
  kReplace,             // deleted: the new file takes its name
  kKeepNumberedBackup,  // kept as name.~N~ (NumberedBackup), unless it is empty
};

class ResultsFile {
 public:
  static constexpr std::size_t kBatchBytes = 64 * 1024;

  ResultsFile() = default;
  ~ResultsFile();
  ResultsFile(ResultsFile&& other) noexcept;
  ResultsFile& operator=(ResultsFile&& other) noexcept;
  ResultsFile(const ResultsFile&) = delete;
  ResultsFile& operator=(const ResultsFile&) = delete;

  // The fresh start's file: an old file of that name is locked first (a
  // run that holds it refuses this start and nothing is deleted), then
  // replaced by a new empty file, locked and open for appending. A dangling
  // symbolic link of that name is refused and left alone. The file that
  // `held` has open (the same run's, left open by a stop at 0) counts as
  // free. With kKeepNumberedBackup an earlier file that holds anything
  // keeps its lines under a numbered backup name first (BackupPath); when
  // that fails, nothing changes. Returns "" or a user-facing reason.
  std::string CreateFresh(const std::string& path, const ResultsFile& held,
                          EarlierFile earlier = EarlierFile::kReplace);

  // Opens an existing (or new) file for appending, keeping its content, and
  // locks it. Returns 0 or the errno of the failure (EWOULDBLOCK: another
  // run has it open).
  int OpenAppend(const std::string& path);

  bool IsOpen() const noexcept { return fd_ >= 0; }
  // The path of the file last opened, also after Close.
  const std::string& Path() const noexcept { return path_; }
  // Where the last fresh start kept the earlier file; empty: it kept none.
  const std::string& BackupPath() const noexcept { return backupPath_; }

  // Adds text and CR LF to the pending bytes; no system call.
  void Append(std::string_view text);
  std::size_t PendingBytes() const noexcept { return pending_.size(); }
  // Writes the pending bytes. On failure the file is cut back to its last
  // whole line before the batch (never beyond what is really there) and the
  // batch is dropped. A file that is not open fails with EBADF.
  WriteFailure Flush();

  // Flushes (a failure here has no one to report to) and closes.
  void Close() noexcept;

 private:
  void CutBack(WriteFailure& failure) noexcept;

  int fd_ = -1;
  std::string path_;
  std::string backupPath_;
  std::uint64_t size_ = 0;  // bytes of whole lines on disk
  std::string pending_;
  bool torn_ = false;  // a cut-back failed: the file may end in a part of a line
  int tornError_ = 0;  // the errno of that cut-back
};

}  // namespace velk
