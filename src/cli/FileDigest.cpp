#include "cli/FileDigest.h"

#include <fcntl.h>
#include <nettle/sha2.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

#include "scan/FileDescriptor.h"
#include "scan/ShownText.h"

namespace velk {

struct Sha256::Context {
  sha256_ctx sha;
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {
  sha256_init(&context_->sha);
}

Sha256::~Sha256() = default;

void Sha256::Update(const char* data, std::size_t size) {
  if (size > 0) {
    sha256_update(&context_->sha, size, reinterpret_cast<const std::uint8_t*>(data));
  }
}

Result<std::string> Sha256::Hex() {
  std::uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&context_->sha, sizeof digest, digest);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * sizeof digest);
  for (const std::uint8_t byte : digest) {
    hex += kHex[byte >> 4];
    hex += kHex[byte & 15];
  }
  return hex;
}

Result<std::string> FileSha256(const std::string& path) {
  const auto cannot = [&path](const char* why, int error) {
    return Failure{"could not take the SHA-256 of " + ShownText(path) + ": " + why, error};
  };
  const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.IsOpen()) return cannot(std::strerror(errno), errno);
  Sha256 sha;
  // In blocks, as ResumePoint reads: a run near 2^53 leaves gigabytes.
  char block[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd.Get(), block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      return cannot(std::strerror(error), error);
    }
    if (got == 0) break;
    sha.Update(block, static_cast<std::size_t>(got));
  }
  Result<std::string> hex = sha.Hex();
  if (!hex) return cannot("the digest failed", 0);
  return hex;
}

}  // namespace velk
