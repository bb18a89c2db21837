// POSIX backend of the file calls. Sharing is enforced with whole-file
// open-file-description locks: they conflict between two descriptors of the
// same process too, which classic fcntl locks do not, so a save can never
// empty the original that this program is still reading.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "krel/failures.h"
#include "krel/platform.h"
#include "krel/system_codes.h"
#include "posix/error_codes.h"

namespace krel::sys {
namespace {

int Fd(Handle file) { return static_cast<int>(file); }

// Takes a whole-file lock of the given type without waiting; false on a conflict.
bool LockWholeFile(int fd, short type, int& error) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the end of the file, however it grows
  lock.l_pid = 0;  // required for open-file-description locks
  if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
  error = errno;
  // A file system without locks cannot share; it is used unlocked.
  return error == EINVAL || error == ENOLCK || error == EOPNOTSUPP;
}

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do fd = open(path, flags | O_CLOEXEC | O_NOCTTY, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

Handle OpenForReading(const std::string& path) {
  if (FaultInjector* faults = CurrentFaultInjector())
    if (int code = faults->OnOpenForReading(path)) throw EInOutError(code);
  int fd = OpenRetrying(path.c_str(), O_RDONLY);
  if (fd < 0) throw EInOutError(SystemErrorCode(errno, &path));
  struct stat st {};
  int code = 0;
  int error = 0;
  if (fstat(fd, &st) != 0) {
    code = SystemErrorCode(errno);
  } else if (S_ISDIR(st.st_mode)) {
    code = SystemErrorCode(EISDIR);  // Linux opens a folder read-only without complaint
  } else if (!LockWholeFile(fd, F_RDLCK, error)) {
    code = error == EACCES || error == EAGAIN ? code::kSharingViolation : SystemErrorCode(error);
  }
  if (code != 0) {
    close(fd);
    throw EInOutError(code);
  }
  return fd;
}

std::uint64_t FileSize(Handle file) noexcept {
  struct stat st {};
  if (fstat(Fd(file), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

std::size_t Read(Handle file, char* buffer, std::size_t size) {
  if (FaultInjector* faults = CurrentFaultInjector())
    if (int code = faults->OnRead(file, size)) throw EInOutError(code);
  if (size > SSIZE_MAX) size = SSIZE_MAX;
  ssize_t got;
  do got = read(Fd(file), buffer, size);
  while (got < 0 && errno == EINTR);
  if (got < 0) throw EInOutError(SystemErrorCode(errno));
  return static_cast<std::size_t>(got);
}

void CloseReader(Handle file) {
  int injected = 0;
  if (FaultInjector* faults = CurrentFaultInjector()) injected = faults->OnCloseReader(file);
  // Not retried after EINTR: the descriptor is gone then, and a retry could
  // close a descriptor that another open has just been given.
  int code = close(Fd(file)) == 0 || errno == EINTR ? 0 : SystemErrorCode(errno);
  if (injected != 0) code = injected;
  if (code != 0) throw EInOutError(code);
}

Handle CreateForSaving(const std::string& path) {
  if (FaultInjector* faults = CurrentFaultInjector())
    if (!faults->OnCreateForSaving(path)) throw EFCreateError(path);
  // Open without emptying, lock, and only then empty: a refusal changes nothing.
  bool created = false;
  int fd = OpenRetrying(path.c_str(), O_RDWR);
  if (fd < 0 && errno == ENOENT) {
    fd = OpenRetrying(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
    created = fd >= 0;
  }
  if (fd < 0) throw EFCreateError(path);
  int error = 0;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0 && LockWholeFile(fd, F_WRLCK, error) &&
            (!S_ISREG(st.st_mode) || st.st_size == 0 || ftruncate(fd, 0) == 0);
  if (!ok) {
    if (created) unlink(path.c_str());
    close(fd);
    throw EFCreateError(path);
  }
  return fd;
}

std::size_t Write(Handle file, const char* data, std::size_t size) noexcept {
  if (FaultInjector* faults = CurrentFaultInjector()) size = faults->OnWrite(file, size);
  if (size == 0) return 0;
  // Linux stores at most about 2 GiB a call; the caller goes on with the rest.
  constexpr std::size_t kMaxChunk = std::size_t{1} << 30;
  ssize_t put;
  do put = write(Fd(file), data, size < kMaxChunk ? size : kMaxChunk);
  while (put < 0 && errno == EINTR);
  return put > 0 ? static_cast<std::size_t>(put) : 0;
}

void CloseSaved(Handle file) noexcept {
  if (FaultInjector* faults = CurrentFaultInjector()) faults->OnCloseSaved(file);
  close(Fd(file));
}

std::size_t LastPathDelimiter(std::string_view path) noexcept { return path.rfind('/'); }

}  // namespace krel::sys
