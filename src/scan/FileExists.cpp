#include "scan/FileExists.h"

#include <fcntl.h>
#include <unistd.h>

namespace velk {

bool FileExists(const std::string& path) noexcept {
  // O_PATH opens files and folders alike without any access right.
  int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace velk
