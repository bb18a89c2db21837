// POSIX backend of the file calls. Sharing is enforced with whole-file
// open-file-description locks: they conflict between two descriptors of the
// same process too, which classic fcntl locks do not, so a save can never
// empty the original that this program is still reading. Where the file
// system has no locks, the files this process reads are known by identity,
// so that guard holds without them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <utility>

#include "krel/failures.h"
#include "krel/platform.h"
#include "krel/system_codes.h"
#include "posix/error_codes.h"
#include "posix/open_readers.h"

namespace krel::sys {
namespace {

// Symbolic links followed to the place of a new file, as many as the kernel
// follows in one path.
constexpr int kMaxLinkHops = 40;
// Rounds of a save whose path another process keeps creating and removing.
constexpr int kMaxCreateRounds = 8;

int Fd(Handle file) { return static_cast<int>(file); }

// Takes a whole-file lock of the given type without waiting; false on a conflict.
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
  // A file system without locks cannot share; it is used unlocked.
  return error == EINVAL || error == ENOLCK || error == EOPNOTSUPP;
}

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do fd = open(path, flags | O_CLOEXEC | O_NOCTTY, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

bool ReadLink(const std::string& link, std::string& target) {
  std::string buffer(256, '\0');
  for (;;) {
    ssize_t got = readlink(link.c_str(), buffer.data(), buffer.size());
    if (got < 0) return false;
    if (static_cast<std::size_t>(got) < buffer.size()) {
      target.assign(buffer.data(), static_cast<std::size_t>(got));
      return true;
    }
    buffer.resize(buffer.size() * 2);  // it may have been cut short
  }
}

// Where a save to place, which open() did not find, makes its new file:
// place itself, or the missing file that its symbolic links end at, as a
// shell redirection makes it. False when the links go round or cannot be read.
bool NewFilePlace(std::string& place) {
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    struct stat st {};
    if (lstat(place.c_str(), &st) != 0) return errno == ENOENT;  // a missing folder fails in the create
    if (!S_ISLNK(st.st_mode)) return true;  // made meanwhile: the caller opens it again
    std::string target;
    if (!ReadLink(place, target) || target.empty()) return false;
    // A relative target is relative to the link's own folder.
    std::string::size_type slash = place.rfind('/');
    if (target.front() != '/' && slash != std::string::npos) target.insert(0, place, 0, slash + 1);
    place = std::move(target);
  }
  return false;  // ELOOP
}

// A save writes to a regular file or a character device (/dev/null). A FIFO
// is refused: opened for reading and writing it is its own reader, and the
// bytes would go nowhere or fill it and wait forever.
bool Saveable(const struct stat& st) { return S_ISREG(st.st_mode) || S_ISCHR(st.st_mode); }

// Makes fd, an existing file open for saving, ready to be written from its
// start: a file that no reader of this process holds, locked, then emptied.
// Closes fd on a refusal.
bool TakeExisting(int fd) {
  struct stat st {};
  int error = 0;
  bool ok = fstat(fd, &st) == 0 && Saveable(st) && !IsHeldByReader(st) && LockWholeFile(fd, F_WRLCK, error) &&
            (!S_ISREG(st.st_mode) || st.st_size == 0 || ftruncate(fd, 0) == 0);
  if (!ok) close(fd);
  return ok;
}

// Opens the existing file at place for saving, without emptying it. What is
// no file to save to is refused unopened, as the open of a FIFO may wait for
// a reader; TakeExisting looks again at what was opened.
int OpenExisting(const std::string& place) {
  struct stat st {};
  if (stat(place.c_str(), &st) == 0 && !Saveable(st)) {
    errno = EINVAL;
    return -1;
  }
  return OpenRetrying(place.c_str(), O_RDWR);
}

// The unnamed file's link into place. AT_EMPTY_PATH needs CAP_DAC_READ_SEARCH;
// the descriptor's name under /proc works for anyone.
bool LinkIntoPlace(int fd, const std::string& place) {
  if (linkat(fd, "", AT_FDCWD, place.c_str(), AT_EMPTY_PATH) == 0) return true;
  if (errno == EEXIST) return false;
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, place.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// A new file at place, opened, locked and empty. exists tells that another
// process made place first, which the caller then opens as an existing file.
//
// The file comes into being already locked: an unnamed file in place's
// folder, locked, then linked into place, so that a refusal neither removes
// nor leaves anything. Where the file system has no unnamed files, it is
// made with O_EXCL and then locked; that file is never removed on a refusal,
// since by then it may hold another process's output.
int CreateNew(const std::string& place, const std::string& path, bool& exists) {
  FaultInjector* faults = CurrentFaultInjector();
  exists = false;
  const std::string folder = FolderOf(place);
  int fd = -1;
  if (int injected = faults ? faults->OnOpenUnnamed(folder) : 0)
    errno = injected;
  else
    fd = OpenRetrying(folder.c_str(), O_TMPFILE | O_RDWR, 0666);
  if (fd >= 0) {
    int error = 0;
    if (!LockWholeFile(fd, F_WRLCK, error)) {  // nobody else can reach it yet
      close(fd);
      return -1;
    }
    if (faults) faults->OnCreatedUnplaced(path);
    if (LinkIntoPlace(fd, place)) return fd;
    exists = errno == EEXIST;
    close(fd);
    if (exists) return -1;
    // Not linkable here (no /proc): make it by name instead.
  } else if (errno != EOPNOTSUPP && errno != EISDIR) {  // EISDIR: a kernel without O_TMPFILE
    return -1;
  }
  fd = OpenRetrying(place.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
  if (fd < 0) {
    exists = errno == EEXIST;
    return -1;
  }
  if (faults) faults->OnCreatedUnplaced(path);
  return TakeExisting(fd) ? fd : -1;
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
  try {
    RememberReader(fd, st);
  } catch (...) {
    close(fd);
    throw;
  }
  return fd;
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
  ForgetReader(Fd(file));
  // Not retried after EINTR: the descriptor is gone then, and a retry could
  // close a descriptor that another open has just been given.
  int code = close(Fd(file)) == 0 || errno == EINTR ? 0 : SystemErrorCode(errno);
  if (injected != 0) code = injected;
  if (code != 0) throw EInOutError(code);
}

Handle CreateForSaving(const std::string& path) {
  if (FaultInjector* faults = CurrentFaultInjector())
    if (!faults->OnCreateForSaving(path)) throw EFCreateError(path);
  // An existing file is opened without emptying, checked and locked, and only
  // then emptied: a refusal changes nothing.
  std::string place = path;
  for (int round = 0; round < kMaxCreateRounds; ++round) {
    int fd = OpenExisting(place);
    if (fd >= 0) {
      if (TakeExisting(fd)) return fd;
      break;
    }
    if (errno != ENOENT || !NewFilePlace(place)) break;
    bool exists = false;
    fd = CreateNew(place, path, exists);
    if (fd >= 0) return fd;
    if (!exists) break;
  }
  throw EFCreateError(path);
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

Handle StandardInput() {
  // Above the three standard numbers, so that a standard output closed
  // before the start stays closed rather than becoming this copy.
  int fd = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (fd < 0) throw EInOutError(SystemErrorCode(errno));
  struct stat st {};
  try {
    if (fstat(fd, &st) == 0) RememberReader(fd, st);
  } catch (...) {
    close(fd);
    throw;
  }
  return fd;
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
