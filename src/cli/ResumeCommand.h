// ResumeCommand: the command that continues a run that was stopped by a
// signal, shown to the user to copy. Every word is quoted for a POSIX shell,
// so that a folder name with blanks, quotes or control characters neither
// breaks the command nor does anything but name the folder.
#pragma once

#include <string>
#include <string_view>

#include "cli/ScanOptions.h"

namespace velk {

// The word as the shell reads it back: as it stands when it holds only
// characters without a meaning to the shell, else in single quotes ('\''
// for a quote), or as $'...' with escapes (bash, zsh, ksh) when it holds
// control characters, which are never printed raw to the terminal.
std::string ShellQuoted(std::string_view word);

// `program` with the options of the run as given (before --part narrowed
// the range): --from, --to, --part, --dir, --threads, --plain, -q,
// --format, and --resume.
std::string ResumeCommand(const std::string& program, const ScanOptions& options);

}  // namespace velk
