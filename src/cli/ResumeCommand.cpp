/*
 * Builds the command that takes up a stopped run, with each word quoted so that the shell reads
 * back the same text. ResumeCommand adds the words through one helper that quotes them, and leaves
 * out options whose values pass the tests here as not given.
 */
#include "cli/ResumeCommand.h"

#include <cstdio>

namespace velk {
namespace {

bool IsPlain(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("_./:+-,@%").find(c) != std::string_view::npos;
}

bool IsControl(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7f;
}

}  // namespace

std::string ShellQuoted(std::string_view word) {
  // An empty word is not plain: it must come out as a pair of quotes, or the shell would drop it.
  bool plain = !word.empty();
  bool control = false;
  for (char c : word) {
    if (!IsPlain(c)) plain = false;
    if (IsControl(c)) control = true;
  }
  if (plain) return std::string(word);
  std::string out;
  if (control) {
    out = "$'";
    for (char c : word) {
      if (c == '\'' || c == '\\') {
        out += '\\';
        out += c;
      } else if (c == '\n') {
        out += "\\n";
      } else if (c == '\t') {
        out += "\\t";
      } else if (IsControl(c)) {
        char hex[8];
        // Two digits even for small codes: in bash \x7 followed by the letter a would be read as
        // the one byte 7a.
        std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
        out += hex;
      } else {
        out += c;
      }
    }
    out += '\'';
    return out;
  }
  out = "'";
  for (char c : word) {
    if (c == '\'') {
      // Single quotes know no escapes, so the string is closed, an escaped quote added and the
      // string opened again: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

std::string ResumeCommand(const std::string& program, const ScanOptions& options) {
  std::string command = ShellQuoted(program);
  const auto add = [&command](std::string_view word) {
    command += ' ';
    command += ShellQuoted(word);
  };
  add("--from");
  add(options.from);
  add("--to");
  add(options.to);
  if (options.partN > 0) {
    add("--part");
    add(std::to_string(options.partK) + "/" + std::to_string(options.partN));
  }
  if (options.dir != ".") {
    add("--dir");
    add(options.dir);
  }
  if (options.threads > 0) {
    add("--threads");
    add(std::to_string(options.threads));
  }
  if (options.plain) add("--plain");
  if (options.quiet) add("-q");
  if (options.format != OutputFormat::kText) {
    add("--format");
    add(FormatName(options.format));
  }
  add("--resume");
  return command;
}

}  // namespace velk
