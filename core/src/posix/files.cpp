// POSIX backend of the reading side of the file calls and the standard
// streams (the saves are in saving.cpp). Where the file system has no locks,
// the files this process reads are known by identity, so that a save still
// never replaces one of them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "krel/failures.h"
#include "krel/messages.h"
#include "krel/platform.h"
#include "krel/system_codes.h"
#include "backend.h"
#include "posix/error_codes.h"
#include "posix/file_locks.h"
#include "posix/open_readers.h"
#include "posix/system_calls.h"

namespace krel::sys {
namespace {

int Fd(Handle file) { return static_cast<int>(file); }

}  // namespace

Handle backend::OpenForReading(const std::string& path) {
  Descriptor fd(OpenRetrying(path.c_str(), O_RDONLY));
  if (!fd.valid()) throw EInOutError(SystemErrorCode(errno, &path));
  struct stat st {};
  int error = 0;
  if (fstat(fd.get(), &st) != 0) throw EInOutError(SystemErrorCode(errno));
  if (S_ISDIR(st.st_mode)) throw EInOutError(SystemErrorCode(EISDIR));  // Linux opens a folder read-only
  if (!LockWholeFile(fd.get(), F_RDLCK, error))
    throw EInOutError(error == EACCES || error == EAGAIN ? code::kSharingViolation : SystemErrorCode(error));
  RememberReader(fd.get(), st);
  return fd.release();
}

std::uint64_t FileSize(Handle file) noexcept {
  struct stat st {};
  if (fstat(Fd(file), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

bool IsRegularFile(Handle file) noexcept {
  struct stat st {};
  return fstat(Fd(file), &st) == 0 && S_ISREG(st.st_mode);
}

std::size_t backend::Read(Handle file, char* buffer, std::size_t size) {
  if (size > kMaxChunk) size = kMaxChunk;
  const ssize_t got = RetryOnInterrupt([&] { return read(Fd(file), buffer, size); });
  if (got < 0) throw EInOutError(SystemErrorCode(errno));
  return static_cast<std::size_t>(got);
}

void backend::CloseReader(Handle file) {
  ForgetReader(Fd(file));
  // Not retried after EINTR: the descriptor is gone then, and a retry could
  // close a descriptor that another open has just been given.
  if (close(Fd(file)) != 0 && errno != EINTR) throw EInOutError(SystemErrorCode(errno));
}

Handle StandardInput() {
  // Above the three standard numbers, so that a standard output closed
  // before the start stays closed rather than becoming this copy.
  Descriptor fd(fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
  if (!fd.valid()) throw EInOutError(SystemErrorCode(errno));
  struct stat st {};
  if (fstat(fd.get(), &st) == 0) RememberReader(fd.get(), st);
  return fd.release();
}

Handle StandardOutput() {
  struct stat st {};
  // A number that a reader of this process holds was closed at the start
  // and taken by that reader's open. Only a regular file is compared by
  // identity: a terminal or a pipe loses nothing when read and written at once.
  if (fstat(STDOUT_FILENO, &st) != 0 || IsReadHere(STDOUT_FILENO, st, S_ISREG(st.st_mode)))
    throw EFCreateError(kStandardOutputName);
  if (S_ISREG(st.st_mode)) RememberStandardOutput(st);
  return STDOUT_FILENO;
}

std::size_t LastPathDelimiter(std::string_view path) noexcept { return path.rfind('/'); }

}  // namespace krel::sys
