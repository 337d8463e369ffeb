/*
 * Keeps one append-only descriptor together with its path and the byte count of its complete
 * lines. Both ways of opening go through OpenWith, and WriteLine relies on the count to know where
 * to cut the file after a failure.
 */
#include "scan/ResultsFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace velk {

ResultsFile::~ResultsFile() {
  Close();
}

// The source is left with -1, so its destructor does not close the descriptor taken over here.
ResultsFile::ResultsFile(ResultsFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), size_(other.size_) {}

ResultsFile& ResultsFile::operator=(ResultsFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    size_ = other.size_;
  }
  return *this;
}

int ResultsFile::OpenWith(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_WRONLY | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    return err;
  }
  // The old file is closed only once the new one is open and measured; a failure before this
  // leaves it in use.
  Close();
  fd_ = fd;
  path_ = path;
  // Content already there counts as complete: when the first append to a 100-byte file fails, the
  // cut goes back to 100.
  size_ = static_cast<std::uint64_t>(st.st_size);
  return 0;
}

// O_EXCL: a name that reappeared (or a symbolic link left in its place) is
// never followed or reused.
int ResultsFile::Create(const std::string& path) {
  return OpenWith(path, O_CREAT | O_EXCL);
}

int ResultsFile::OpenAppend(const std::string& path) {
  return OpenWith(path, O_CREAT);
}

int ResultsFile::WriteLine(const std::string& text) {
  if (fd_ < 0) return EBADF;
  std::string line;
  line.reserve(text.size() + 2);
  line.append(text).append("\r\n");
  const char* data = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    ssize_t written = ::write(fd_, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      // Saved first, because ftruncate may overwrite errno.
      int err = errno;
      // A part of the line may have gone out before the failure.
      (void)::ftruncate(fd_, static_cast<off_t>(size_));
      return err;
    }
    if (written == 0) {
      (void)::ftruncate(fd_, static_cast<off_t>(size_));
      // A write of 0 bytes sets no errno, so a code is chosen here.
      return ENOSPC;
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  size_ += line.size();
  return 0;
}

void ResultsFile::Close() noexcept {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

}  // namespace velk
