// FileDescriptor: one owner closes a descriptor exactly once, whichever way
// it leaves (a move, a reset, a release, the end of its scope).
#include <fcntl.h>
#include <gtest/gtest.h>

#include <utility>

#include "scan/FileDescriptor.h"

namespace velk {
namespace {

bool IsOpenDescriptor(int fd) {
  return ::fcntl(fd, F_GETFD) != -1;
}

int OpenNull() {
  const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  return fd;
}

TEST(FileDescriptor, ClosesOnceWhereverItsOwnerGoes) {
  int fd = OpenNull();
  {
    FileDescriptor first(fd);
    FileDescriptor second(std::move(first));
    EXPECT_FALSE(first.IsOpen());  // NOLINT: the moved-from owner holds nothing
    EXPECT_EQ(second.Get(), fd);
    FileDescriptor third;
    third = std::move(second);
    EXPECT_TRUE(IsOpenDescriptor(fd));
  }
  EXPECT_FALSE(IsOpenDescriptor(fd));

  // A reset closes the one held and keeps the new one; a move onto an
  // owner closes what that owner held.
  const int a = OpenNull();
  const int b = OpenNull();
  FileDescriptor owner(a);
  owner.Reset(b);
  EXPECT_FALSE(IsOpenDescriptor(a));
  EXPECT_TRUE(IsOpenDescriptor(b));
  const int c = OpenNull();
  owner = FileDescriptor(c);
  EXPECT_FALSE(IsOpenDescriptor(b));
  EXPECT_EQ(owner.Get(), c);

  // A release gives the descriptor up open.
  fd = owner.Release();
  EXPECT_EQ(fd, c);
  EXPECT_FALSE(owner.IsOpen());
  owner.Reset();
  EXPECT_TRUE(IsOpenDescriptor(fd));
  ::close(fd);
}

}  // namespace
}  // namespace velk
