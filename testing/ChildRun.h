// A program run as a child process under the limits and odd starts a shell
// can hand it, for the process tests of both programs.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "testing/TempFolder.h"

namespace velk::testing {

struct ChildOutcome {
  int status = -1;  // exit status, or -signal
  std::string err;  // what it wrote on stderr
};

// Runs `program` with `args`, stdin and stdout on /dev/null, stderr into a
// file in `scratch`, SIGXFSZ and SIGPIPE at their defaults (the child
// ignores nothing the test harness might); `setup` runs in the child just
// before exec (limits, closed descriptors, environment).
ChildOutcome RunChild(const std::string& program, const std::vector<std::string>& args,
                      const TempFolder& scratch, const std::function<void()>& setup = {});

}  // namespace velk::testing
