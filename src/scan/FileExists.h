// FileExists: the path probe.
#pragma once

#include <string>

namespace velk {

// True when the path names an existing file or folder that can be opened;
// false on any failure. Never throws.
bool FileExists(const std::string& path) noexcept;

}  // namespace velk
