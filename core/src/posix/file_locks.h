// What the reading and the saving side of the POSIX backend share: the
// whole-file locks that enforce the sharing, and the open they retry.
#pragma once

#include <sys/types.h>

namespace krel::sys {

// Takes a whole-file open-file-description lock of the given type without
// waiting. False on a conflict, with its errno in error; true also where the
// file system has no locks, as such a file cannot share and is used unlocked.
bool LockWholeFile(int fd, short type, int& error);

// open() with O_CLOEXEC and O_NOCTTY, made again after a signal.
int OpenRetrying(const char* path, int flags, mode_t mode = 0);

}  // namespace krel::sys
