#include "cli/ResultsReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "report/ReportLine.h"
#include "scan/FileDescriptor.h"
#include "scan/ShownText.h"

namespace velk {

std::optional<std::string> FromTextOfName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name =
      std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
  constexpr std::string_view kPrefix = "PSQP-";
  constexpr std::string_view kSuffix = ".txt";
  if (name.size() <= kPrefix.size() + kSuffix.size() || name.substr(0, kPrefix.size()) != kPrefix ||
      name.substr(name.size() - kSuffix.size()) != kSuffix) {
    return std::nullopt;
  }
  return std::string(name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size()));
}

Result<> ForEachResultsLine(const std::string& path, const ResumePoint& point,
                            const std::function<bool(std::string_view)>& line, Sha256* digest) {
  const auto cannot = [&path](const std::string& why, int error) {
    return Failure{"could not read the results file " + ShownText(path) + ": " + why, error};
  };
  const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.IsOpen()) return cannot(std::strerror(errno), errno);
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::uint64_t>(st.st_size) != point.fileBytes) {
    return cannot("it changed while it was checked", ESTALE);
  }
  std::string text;
  text.reserve(ReportLine::kMaxLength + 2);
  char block[64 * 1024];
  // Only whole lines, each checked, go to `line`; the digest takes every
  // byte the file had when it was checked, a torn tail too.
  std::uint64_t linesLeft = point.keepBytes;
  std::uint64_t left = digest != nullptr ? point.fileBytes : point.keepBytes;
  while (left > 0) {
    const ssize_t got = ::read(fd.Get(), block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      const int error = got < 0 ? errno : ESTALE;
      return cannot(got < 0 ? std::strerror(error) : "it changed while it was checked", error);
    }
    const auto take = [&got](std::uint64_t most) {
      return static_cast<std::size_t>(
          std::min<std::uint64_t>(most, static_cast<std::uint64_t>(got)));
    };
    const std::size_t use = take(left);
    const std::size_t lines = take(linesLeft);
    left -= use;
    linesLeft -= lines;
    if (digest != nullptr) digest->Update(block, use);
    for (std::size_t i = 0; i < lines; ++i) {
      if (block[i] != '\n') {
        text.push_back(block[i]);
        continue;
      }
      if (!text.empty() && text.back() == '\r') text.pop_back();  // ReadResumePoint checked it
      if (!line(text)) return {};
      text.clear();
    }
  }
  return {};
}

}  // namespace velk
