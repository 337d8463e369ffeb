#include "scan/ProcessSetup.h"

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "scan/FileDescriptor.h"

namespace velk {

void PrepareProcess() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open gives the lowest free descriptor, which is this one, kept open
    // for the process; any other is closed.
    FileDescriptor opened(::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY));
    if (opened.Get() == fd) opened.Release();
  }
  ::signal(SIGXFSZ, SIG_IGN);
}

namespace {

// How far a heap grows at a time.
constexpr int kHeapStep = 8 << 20;

}  // namespace

// Each worker allocates from a heap of its thread's own, which the C
// library grows by changing the process's memory map a few pages at a
// time. Every such change interrupts every core that runs a thread of the
// process to flush its TLB, and in a virtual machine the interrupts and the
// page walks after them cost far more than the growth itself: with 15
// workers below 10^12, the 200-400 flushes of a pass added about a third to
// its CPU time, all of it in the other workers' sieving. Growing by
// kHeapStep at a time leaves a few flushes per pass. The same step is kept
// when a heap is trimmed, so at most that much freed memory stays with the
// process. The setting is the whole process's (mallopt has no other scope),
// so the programs choose it in main rather than a library behind their back.
void GrowHeapsInLargeSteps() {
#if defined(__GLIBC__)
  ::mallopt(M_TOP_PAD, kHeapStep);
#endif
}

}  // namespace velk
