// A fresh folder under the system's temporary directory, removed with all
// it holds when the object goes (also folders a test made unreadable), and
// the two looks at a file that every suite takes.
#pragma once

#include <string>
#include <vector>

namespace velk::testing {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Empty when the folder could not be made.
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // The names directly inside, in no particular order.
  std::vector<std::string> Entries() const;

 private:
  std::string path_;
};

// The whole file, as bytes; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// Whether something (also a dangling link) stands at path.
bool PathExists(const std::string& path);

}  // namespace velk::testing
