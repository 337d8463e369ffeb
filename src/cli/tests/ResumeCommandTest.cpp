// The command offered to continue a stopped run: the shell must read each
// word back as it was, whatever the folder's name holds.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/ResumeCommand.h"
#include "cli/ScanOptions.h"

namespace velk {
namespace {

// What bash makes of the quoted word. The command reaches bash through the
// environment, so that popen's own shell does not read it first.
std::string ReadBackByShell(const std::string& quoted) {
  ::setenv("VELK_QUOTED_COMMAND", ("printf %s " + quoted).c_str(), 1);
  std::FILE* pipe = ::popen("bash -c \"$VELK_QUOTED_COMMAND\"", "r");
  if (pipe == nullptr) return "<no shell>";
  std::string out;
  char buffer[256];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    out.append(buffer, got);
  }
  ::pclose(pipe);
  return out;
}

TEST(ShellQuoted, TheShellReadsEveryWordBack) {
  struct Case {
    std::string word;
    std::string quoted;
  };
  const Case cases[] = {
      {"/srv/velk-out", "/srv/velk-out"},
      {"1e12", "1e12"},
      {"-3", "-3"},
      {"my results", "'my results'"},
      {"it's", "'it'\\''s'"},
      {"$(rm -rf ~)", "'$(rm -rf ~)'"},
      {"a;b|c&d`e`", "'a;b|c&d`e`'"},
      {"~", "'~'"},
      {"x=1", "'x=1'"},
      {"", "''"},
      {"line\nbreak", "$'line\\nbreak'"},
      {"tab\there", "$'tab\\there'"},
      {"esc\x1b[31m", "$'esc\\x1b[31m'"},
      {"both'\n\\", "$'both\\'\\n\\\\'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quoted);
    EXPECT_EQ(ShellQuoted(c.word), c.quoted);
    EXPECT_EQ(ReadBackByShell(ShellQuoted(c.word)), c.word);
  }
}

TEST(ResumeCommand, RepeatsTheRunsOptionsAndAddsResume) {
  ScanOptions options;
  EXPECT_EQ(ResumeCommand("velk-scan", options), "velk-scan --from 1 --to 100000000 --resume");
  options.from = "1000";
  options.to = " 1e9";
  options.partK = 3;
  options.partN = 16;
  options.dir = "/tmp/my pieces";
  options.threads = 2;
  options.quiet = true;
  options.format = OutputFormat::kCsv;
  options.plain = true;
  EXPECT_EQ(ResumeCommand("build/bin/velk-scan", options),
            "build/bin/velk-scan --from 1000 --to ' 1e9' --part 3/16 --dir '/tmp/my pieces' "
            "--threads 2 --plain -q --format csv --resume");
}

}  // namespace
}  // namespace velk
