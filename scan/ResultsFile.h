// ResultsFile: the open results file (FileNo). POSIX I/O, one write(2) per
// line so that every reported line is in the file even if the program is
// killed right after. Move-only; closes on destruction.
#pragma once

#include <cstdint>
#include <string>

namespace velk {

class ResultsFile {
 public:
  ResultsFile() = default;
  ~ResultsFile();
  ResultsFile(ResultsFile&& other) noexcept;
  ResultsFile& operator=(ResultsFile&& other) noexcept;
  ResultsFile(const ResultsFile&) = delete;
  ResultsFile& operator=(const ResultsFile&) = delete;

  // Creates the file anew (it must not exist: the caller deleted it) and
  // opens it for appending. Returns 0 or the errno of the failure.
  int Create(const std::string& path);
  // Opens an existing (or new) file for appending, keeping its content.
  int OpenAppend(const std::string& path);

  bool IsOpen() const noexcept { return fd_ >= 0; }
  // The path of the file last opened, also after Close.
  const std::string& Path() const noexcept { return path_; }

  // Writes text and CR LF. On failure the file is cut back to its last
  // complete line, so no torn line stays; returns 0 or the errno.
  int WriteLine(const std::string& text);

  void Close() noexcept;

 private:
  int OpenWith(const std::string& path, int flags);

  int fd_ = -1;
  std::string path_;
  std::uint64_t size_ = 0;  // bytes of complete lines
};

}  // namespace velk
