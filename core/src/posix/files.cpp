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
#include <string>
#include <utility>

#include "krel/failures.h"
#include "krel/messages.h"
#include "krel/platform.h"
#include "krel/system_codes.h"
#include "backend.h"
#include "posix/error_codes.h"
#include "posix/open_readers.h"
#include "posix/system_calls.h"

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
  return RetryOnInterrupt([&] { return open(path, flags | O_CLOEXEC | O_NOCTTY, mode); });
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
int TakeExisting(Descriptor fd) {
  struct stat st {};
  int error = 0;
  bool ok = fstat(fd.get(), &st) == 0 && Saveable(st) && !IsHeldByReader(st) &&
            LockWholeFile(fd.get(), F_WRLCK, error) &&
            (!S_ISREG(st.st_mode) || st.st_size == 0 || ftruncate(fd.get(), 0) == 0);
  return ok ? fd.release() : -1;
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

// Locks the unnamed file fd that a save is about to link into place, before
// anybody else can reach it; false on a refusal.
bool LockedForPlacing(int fd, const std::string& path) {
  int error = 0;
  if (!LockWholeFile(fd, F_WRLCK, error)) return false;
  if (FaultInjector* faults = CurrentFaultInjector()) faults->OnCreatedUnplaced(path);
  return true;
}

// The text a save may place instead of copying it: a scratch file that holds
// exactly size bytes.
struct Placeable {
  Handle scratch = kNoScratch;
  std::uint64_t size = 0;
};

// The scratch file itself as the new file at place, so that its text is
// never copied. -1 when it is no unnamed file on place's file system (a
// memory file, another folder's), or holds other than the size bytes; exists
// tells that another process made place first.
int PlaceScratch(Placeable text, const std::string& place, const std::string& path, bool& exists) {
  struct stat st {};
  if (text.scratch == kNoScratch || fstat(Fd(text.scratch), &st) != 0 || !S_ISREG(st.st_mode) ||
      st.st_nlink != 0 || static_cast<std::uint64_t>(st.st_size) != text.size)
    return -1;
  Descriptor fd(fcntl(Fd(text.scratch), F_DUPFD_CLOEXEC, 0));
  if (!fd.valid() || !LockedForPlacing(fd.get(), path)) return -1;
  if (LinkIntoPlace(fd.get(), place)) return fd.release();
  exists = errno == EEXIST;
  return -1;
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
  Descriptor fd;
  if (int injected = faults ? faults->OnOpenUnnamed(folder) : 0)
    errno = injected;
  else
    fd = Descriptor(OpenRetrying(folder.c_str(), O_TMPFILE | O_RDWR, 0666));
  if (fd.valid()) {
    if (!LockedForPlacing(fd.get(), path)) return -1;
    if (LinkIntoPlace(fd.get(), place)) return fd.release();
    exists = errno == EEXIST;
    if (exists) return -1;
    // Not linkable here (no /proc): make it by name instead.
  } else if (errno != EOPNOTSUPP && errno != EISDIR) {  // EISDIR: a kernel without O_TMPFILE
    return -1;
  }
  fd = Descriptor(OpenRetrying(place.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666));
  if (!fd.valid()) {
    exists = errno == EEXIST;
    return -1;
  }
  if (faults) faults->OnCreatedUnplaced(path);
  return TakeExisting(std::move(fd));
}

// An existing file is opened without emptying, checked and locked, and only
// then emptied: a refusal changes nothing. A missing one is made, or is the
// placeable text's scratch file when that can be placed.
Handle Create(const std::string& path, Placeable text, bool& placed) {
  placed = false;
  std::string place = path;
  for (int round = 0; round < kMaxCreateRounds; ++round) {
    int fd = OpenExisting(place);
    if (fd >= 0) {
      fd = TakeExisting(Descriptor(fd));
      if (fd >= 0) return fd;
      break;
    }
    if (errno != ENOENT || !NewFilePlace(place)) break;
    bool exists = false;
    fd = PlaceScratch(text, place, path, exists);
    if (fd >= 0) {
      placed = true;
      return fd;
    }
    if (!exists) fd = CreateNew(place, path, exists);
    if (fd >= 0) return fd;
    if (!exists) break;
  }
  throw EFCreateError(path);
}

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

Handle backend::CreateForSaving(const std::string& path) {
  bool placed = false;
  return Create(path, {}, placed);
}

Handle backend::CreateForSavingFrom(Handle scratch, std::uint64_t size, const std::string& path, bool& placed) {
  return Create(path, {scratch, size}, placed);
}

std::size_t backend::Write(Handle file, const char* data, std::size_t size) noexcept {
  // The caller goes on with the rest of a bigger size.
  const ssize_t put = RetryOnInterrupt([&] { return write(Fd(file), data, size < kMaxChunk ? size : kMaxChunk); });
  return put > 0 ? static_cast<std::size_t>(put) : 0;
}

void backend::CloseSaved(Handle file) noexcept {
  close(Fd(file));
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
