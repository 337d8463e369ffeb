// A file system without file locks for a whole process: preloaded
// (LD_PRELOAD) into velk-scan by LockPolicyTest, every flock answers
// ENOLCK, as on an NFS mount without its lock service.
#include <errno.h>

extern "C" int flock(int /*fd*/, int /*operation*/) {
  errno = ENOLCK;
  return -1;
}
