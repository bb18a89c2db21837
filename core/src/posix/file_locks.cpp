// Sharing is enforced with whole-file open-file-description locks: they
// conflict between two descriptors of the same process too, which classic
// fcntl locks do not, so a save can never replace the original that this
// program is still reading.
#include "posix/file_locks.h"

#include <fcntl.h>

#include <cerrno>

#include "krel/platform.h"
#include "posix/system_calls.h"

namespace krel::sys {

bool LockWholeFile(int fd, short type, int& error) {
  int injected = 0;
  if (FaultInjector* faults = CurrentFaultInjector()) injected = faults->OnLock(fd);
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the end of the file, however it grows
  lock.l_pid = 0;  // required for open-file-description locks
  if (injected == 0 && fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
  error = injected != 0 ? injected : errno;
  return error == EINVAL || error == ENOLCK || error == EOPNOTSUPP;
}

int OpenRetrying(const char* path, int flags, mode_t mode) {
  return RetryOnInterrupt([&] { return open(path, flags | O_CLOEXEC | O_NOCTTY, mode); });
}

}  // namespace krel::sys
