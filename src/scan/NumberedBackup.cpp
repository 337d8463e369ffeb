/*
 * Keeps a file by giving it a second name of the form path.~N~ in the same folder. The folder is
 * read once for the highest N in use, and the number above it is tried first; a name that turns
 * out to be taken moves the try on by one. A hard link comes first, a rename second, and the
 * result tells which one worked, because after a rename path itself is gone.
 */
#include "scan/NumberedBackup.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>

#include "scan/ShownText.h"

namespace velk {
namespace {

void SplitPath(const std::string& path, std::string* folder, std::string* name) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    *folder = ".";
    *name = path;
  } else {
    *folder = slash == 0 ? "/" : path.substr(0, slash);
    *name = path.substr(slash + 1);
  }
}

// N of "<name>.~N~", 0 when entry is no such name.
unsigned BackupNumberOf(std::string_view entry, std::string_view name) {
  // The 4 covers ".~", one digit and "~". For name "a.txt" the entry "a.txt.~12~" leaves ".~12~"
  // here, and then "12".
  if (entry.size() < name.size() + 4 || entry.substr(0, name.size()) != name) return 0;
  std::string_view rest = entry.substr(name.size());
  if (rest.substr(0, 2) != ".~" || rest.back() != '~') return 0;
  rest = rest.substr(2, rest.size() - 3);
  // A leading zero is refused, so 0 stays free to mean "no backup".
  if (rest.empty() || rest.front() == '0') return 0;
  unsigned number = 0;
  // Trailing characters or a number too large for unsigned make the entry count as no backup.
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
  if (error != std::errc() || end != rest.data() + rest.size()) return 0;
  return number;
}

}  // namespace

unsigned NextBackupNumber(const std::string& path) {
  std::string folder;
  std::string name;
  SplitPath(path, &folder, &name);
  unsigned highest = 0;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const unsigned number = BackupNumberOf(entry->d_name, name);
      if (number > highest) highest = number;
    }
    ::closedir(dir);
  }
  return highest == ~0u ? highest : highest + 1;
}

Result<KeptBackup> KeepNumberedBackup(const std::string& path) {
  const auto cannot = [&path](int error) {
    return Failure{
        "could not keep " + ShownText(path) + " as a numbered backup: " + std::strerror(error),
        error};
  };
  // Another run may take a number between the look and the link: the link
  // never replaces a name, so the next number is tried.
  unsigned number = NextBackupNumber(path);
  for (int attempt = 0; attempt < 64; ++attempt, ++number) {
    std::string candidate = path + ".~" + std::to_string(number) + "~";
    // linkat without AT_SYMLINK_FOLLOW: a symbolic link is kept as a link.
    if (::linkat(AT_FDCWD, path.c_str(), AT_FDCWD, candidate.c_str(), 0) == 0) {
      return KeptBackup{std::move(candidate), false};
    }
    // Saved at once, since later calls may overwrite errno.
    int err = errno;
    if (err == EPERM || err == EOPNOTSUPP || err == EMLINK) {
      if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) == 0) {
        return KeptBackup{std::move(candidate), true};
      }
      err = errno;
    }
    if (err != EEXIST) return cannot(err);
  }
  return cannot(EEXIST);
}

}  // namespace velk
