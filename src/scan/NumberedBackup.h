// NumberedBackup: keeps a file under the next free numbered backup name
// beside it (PSQP-1.txt.~1~, .~2~, ...), the naming of GNU cp and mv's
// --backup=numbered, so that a fresh start never deletes an earlier run's
// lines.
#pragma once

#include <string>

#include "scan/Result.h"

namespace velk {

// The next free number: one more than the highest N of an existing
// "<name>.~N~" beside path (1 when there is none).
unsigned NextBackupNumber(const std::string& path);

struct KeptBackup {
  std::string path;    // path + ".~N~"
  bool moved = false;  // renamed: path itself is free
};

// Gives the file at path a second name, path + ".~N~" with the next free N,
// and leaves path itself in place (a hard link, so there is no moment
// without a file at path; where the file system has no hard links, the
// file is renamed instead, never over an existing name, and moved is set).
// A Failure names path and carries the errno.
Result<KeptBackup> KeepNumberedBackup(const std::string& path);

}  // namespace velk
