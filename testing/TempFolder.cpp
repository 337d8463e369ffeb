/*
 * Makes a uniquely named temporary folder, lists it and deletes it with its object, and reads or
 * looks up files by path. The destructor first walks the tree to restore the owner's access, then
 * removes it. File system errors go into error codes, so a failed cleanup is silent.
 */
#include "testing/TempFolder.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace velk::testing {

namespace fs = std::filesystem;

namespace {

// Tests take permissions away to make writes fail; give them back first so
// that remove_all can enter every folder.
void RestoreAccess(const fs::path& path) {
  std::error_code ec;
  // Links are not followed, so permissions outside the folder stay as they are.
  if (!fs::is_directory(fs::symlink_status(path, ec))) return;
  // Must precede the listing, which needs read and search permission.
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
  for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
    RestoreAccess(it->path());
  }
}

}  // namespace

TempFolder::TempFolder() {
  std::error_code ec;
  std::string name = (fs::temp_directory_path(ec) / "velk-test-XXXXXX").string();
  if (ec) name = "/tmp/velk-test-XXXXXX";
  // mkdtemp fills in the X's in place; on failure path_ stays empty and the destructor removes
  // nothing.
  if (::mkdtemp(name.data()) != nullptr) path_ = name;
}

TempFolder::~TempFolder() {
  if (path_.empty()) return;
  RestoreAccess(path_);
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::vector<std::string> TempFolder::Entries() const {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(path_, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  return names;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool PathExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace velk::testing
