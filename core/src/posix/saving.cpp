// POSIX backend of the saves. The new text goes to an unnamed file in the
// folder of the file it replaces (O_TMPFILE), locked before anybody can
// reach it, and is linked in and renamed over the old file only when it is
// whole; a kill before then leaves nothing behind. Where the file system
// has no unnamed files, it goes to a named one beside, removed on a refusal.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "backend.h"
#include "krel/failures.h"
#include "krel/platform.h"
#include "posix/error_codes.h"
#include "posix/file_locks.h"
#include "posix/open_readers.h"
#include "posix/system_calls.h"

namespace krel::sys {
namespace {

// Symbolic links followed to the place of a new file, as many as the kernel
// follows in one path.
constexpr int kMaxLinkHops = 40;
// Rounds of a save whose path another process keeps creating and removing.
constexpr int kMaxCreateRounds = 8;
// Names tried for a temporary beside the new file before giving up.
constexpr int kMaxTemporaryNames = 32;

int Fd(Handle file) { return static_cast<int>(file); }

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

// Follows the symbolic links at place to the name they end at, which may be
// missing, as a shell redirection does. False when they go round or cannot
// be read; a missing folder fails later, in the create.
bool FollowLinks(std::string& place) {
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    struct stat st {};
    if (lstat(place.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISLNK(st.st_mode)) return true;
    std::string target;
    if (!ReadLink(place, target) || target.empty()) return false;
    // A relative target is relative to the link's own folder.
    std::string::size_type slash = place.rfind('/');
    if (target.front() != '/' && slash != std::string::npos) target.insert(0, place, 0, slash + 1);
    place = std::move(target);
  }
  return false;  // ELOOP
}

bool SameIdentity(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A save writes to a regular file or a character device (/dev/null). A FIFO
// is refused: opened for reading and writing it is its own reader, and the
// bytes would go nowhere or fill it and wait forever.
bool Saveable(const struct stat& st) { return S_ISREG(st.st_mode) || S_ISCHR(st.st_mode); }

// The unnamed file's link to name. AT_EMPTY_PATH needs CAP_DAC_READ_SEARCH;
// the descriptor's name under /proc works for anyone.
bool LinkUnnamed(int fd, const std::string& name) {
  if (linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return true;
  if (errno == EEXIST) return false;
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// A name for a temporary in place's folder that nobody is likely to use;
// round tells the tries apart.
std::string TemporaryName(const std::string& place, int round) {
  timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  const unsigned long long mix =
      (static_cast<unsigned long long>(now.tv_nsec) * 2654435761ULL) ^
      (static_cast<unsigned long long>(getpid()) << 20) ^ static_cast<unsigned long long>(round);
  char tail[32];
  std::snprintf(tail, sizeof tail, ".krel-save-%08llx", mix & 0xffffffffULL);
  const std::string folder = FolderOf(place);
  return (folder == "/" ? std::string() : folder) + "/" + tail;
}

enum class Way {
  kInPlace,  // the file itself is written: a device, or no new file could be made beside it
  kUnnamed,  // an unnamed file, linked in at the end
  kNamed,    // a temporary beside, renamed at the end
};

// A save under way: what its handle writes, where that goes, and the old
// file, held until the new one is in its place.
struct Save {
  int fd = -1;
  Way way = Way::kInPlace;
  std::string path;       // as given, for the messages
  std::string place;      // where the new file goes
  std::string temporary;  // the named temporary's path
  Descriptor old{};       // the file at place when the save began
  struct stat old_st {};
};

// The saves under way. The program is single-threaded, but a lock keeps
// the table sound should a second thread ever save.
std::mutex& Guard() {
  static std::mutex guard;
  return guard;
}
std::vector<Save>& Saves() {
  static std::vector<Save> saves;
  return saves;
}

// Keeps the save begun, written through fd, and gives fd.
int Remember(Save save, int fd) {
  save.fd = fd;
  std::lock_guard<std::mutex> hold(Guard());
  Saves().push_back(std::move(save));
  return fd;
}

// The save of fd, taken out of the table; one with fd -1 when there is none.
Save Forget(int fd) {
  std::lock_guard<std::mutex> hold(Guard());
  std::vector<Save>& saves = Saves();
  for (auto it = saves.begin(); it != saves.end(); ++it)
    if (it->fd == fd) {
      Save save = std::move(*it);
      saves.erase(it);
      return save;
    }
  return Save();
}

// Locks a new file before it is written; then tells the fault injector,
// which may play another process taking the path meanwhile.
bool LockedForSaving(int fd, const std::string& path) {
  int error = 0;
  if (!LockWholeFile(fd, F_WRLCK, error)) return false;
  if (FaultInjector* faults = CurrentFaultInjector()) faults->OnCreatedUnplaced(path);
  return true;
}

// The old file's permissions, and its owner where the system lets this
// process give it, for the file that replaces it.
void TakePermissions(int fd, const struct stat& old) {
  if (old.st_uid != geteuid() || old.st_gid != getegid()) (void)fchown(fd, old.st_uid, old.st_gid);
  (void)fchmod(fd, old.st_mode & 07777);
}

// The text a save may place instead of copying it: a scratch file that holds
// exactly size bytes.
struct Placeable {
  Handle scratch = kNoScratch;
  std::uint64_t size = 0;
};

// The scratch file itself as the new file, when it is an unnamed file on
// the file system of the folder, holding just the size bytes.
int AdoptScratch(Placeable text, const std::string& folder) {
  struct stat st {};
  struct stat folder_st {};
  if (text.scratch == kNoScratch || fstat(Fd(text.scratch), &st) != 0 || !S_ISREG(st.st_mode) ||
      st.st_nlink != 0 || static_cast<std::uint64_t>(st.st_size) != text.size ||
      stat(folder.c_str(), &folder_st) != 0 || folder_st.st_dev != st.st_dev)
    return -1;
  return fcntl(Fd(text.scratch), F_DUPFD_CLOEXEC, 0);
}

// Whether an unnamed file can be linked in at all here: AT_EMPTY_PATH for
// the capable, the descriptor's name under /proc for the rest.
bool UnnamedFilesLinkable() { return access("/proc/self/fd", X_OK) == 0; }

// Makes the file that the text is written to, beside place: the scratch
// file, an unnamed file or a named temporary, locked. -1 with errno set
// when none can be made.
int MakeNewFile(Save& save, Placeable text, const std::string& path, bool& placed) {
  FaultInjector* faults = CurrentFaultInjector();
  const std::string folder = FolderOf(save.place);
  const bool unnamed_allowed = UnnamedFilesLinkable();
  Descriptor fd;
  bool adopted = false;
  if (unnamed_allowed) {
    fd = Descriptor(AdoptScratch(text, folder));
    adopted = fd.valid();
    if (!fd.valid()) {
      if (int injected = faults ? faults->OnOpenUnnamed(folder) : 0)
        errno = injected;
      else
        fd = Descriptor(OpenRetrying(folder.c_str(), O_TMPFILE | O_RDWR, 0666));
    }
  }
  if (fd.valid()) {
    save.way = Way::kUnnamed;
  } else {
    // EISDIR: a kernel without O_TMPFILE; EOPNOTSUPP: a file system without.
    if (unnamed_allowed && errno != EOPNOTSUPP && errno != EISDIR) return -1;
    for (int round = 0; round < kMaxTemporaryNames && !fd.valid(); ++round) {
      save.temporary = TemporaryName(save.place, round);
      fd = Descriptor(OpenRetrying(save.temporary.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666));
      if (!fd.valid() && errno != EEXIST) return -1;
    }
    if (!fd.valid()) return -1;
    save.way = Way::kNamed;
  }
  if (save.old.valid()) TakePermissions(fd.get(), save.old_st);
  if (!LockedForSaving(fd.get(), path)) {
    if (save.way == Way::kNamed) unlink(save.temporary.c_str());
    errno = EAGAIN;
    return -1;
  }
  placed = adopted;
  return fd.release();
}

// The old file at place, written in place: emptied now that it is held.
int InPlace(Save& save) {
  if (S_ISREG(save.old_st.st_mode) && save.old_st.st_size != 0 && ftruncate(save.old.get(), 0) != 0) return -1;
  save.way = Way::kInPlace;
  return save.old.release();
}

// A file at place that this save may replace: a regular file or a device
// that no reader of this process holds, which it then holds itself. False
// with old closed on a refusal.
bool Holdable(Descriptor& old, struct stat& st) {
  int error = 0;
  if (fstat(old.get(), &st) == 0 && Saveable(st) && !IsHeldByReader(st) && LockWholeFile(old.get(), F_WRLCK, error))
    return true;
  old = Descriptor();
  return false;
}

// Begins a save: the old file at path checked and held, the new one made
// beside it. A refusal changes nothing on disk.
Handle Create(const std::string& path, Placeable text, bool& placed) {
  placed = false;
  for (int round = 0; round < kMaxCreateRounds; ++round) {
    Save save;
    save.path = path;
    save.place = path;
    struct stat st {};
    // What is no file to save to is refused unopened, as the open of a FIFO
    // may wait for a writer.
    if (stat(path.c_str(), &st) == 0 && !Saveable(st)) break;
    save.old = Descriptor(OpenRetrying(path.c_str(), O_RDWR));
    if (save.old.valid()) {
      if (!Holdable(save.old, save.old_st)) break;
      int fd = -1;
      // The name the links end at is replaced, and only when it is still
      // the file held: else (a name under /proc, a link changed meanwhile)
      // the file is written in place.
      struct stat at {};
      const bool replaceable = S_ISREG(save.old_st.st_mode) && FollowLinks(save.place) &&
                               stat(save.place.c_str(), &at) == 0 && SameIdentity(at, save.old_st);
      if (replaceable) {
        fd = MakeNewFile(save, text, path, placed);
        // A folder where no new file may be made: written in place, as before.
        if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) fd = InPlace(save);
      } else {
        fd = InPlace(save);
      }
      if (fd < 0) break;
      return Remember(std::move(save), fd);
    }
    if (errno != ENOENT || !FollowLinks(save.place)) break;
    struct stat made {};
    if (lstat(save.place.c_str(), &made) == 0) continue;  // made meanwhile: open it again
    const int fd = MakeNewFile(save, text, path, placed);
    if (fd < 0) break;
    return Remember(std::move(save), fd);
  }
  throw EFCreateError(path);
}

// Whatever is at place now, when it is not the old file this save holds,
// must be free to replace: not held by a reader here nor locked elsewhere.
// It is then held until the rename, as the old one was.
bool PlaceFree(Save& save) {
  struct stat at {};
  if (stat(save.place.c_str(), &at) != 0) return true;
  if (save.old.valid() && SameIdentity(at, save.old_st)) return true;
  Descriptor taken(OpenRetrying(save.place.c_str(), O_RDWR));  // a write lock needs a writer
  if (!taken.valid()) return errno == ENOENT;
  struct stat st {};
  int error = 0;
  if (fstat(taken.get(), &st) != 0 || IsHeldByReader(st) || !LockWholeFile(taken.get(), F_WRLCK, error))
    return false;
  save.old = std::move(taken);
  return true;
}

// Puts the new file in place: an unnamed file linked straight in where the
// place is free, else linked to a temporary and renamed over the place.
// errno tells a refused place (EBUSY) from a failed rename.
bool Place(Save& save) {
  if (!PlaceFree(save)) {
    errno = EBUSY;
    return false;
  }
  if (save.way == Way::kUnnamed) {
    if (!save.old.valid() && LinkUnnamed(save.fd, save.place)) return true;
    if (!save.old.valid() && errno != EEXIST) return false;
    for (int round = 0; round < kMaxTemporaryNames && save.temporary.empty(); ++round) {
      std::string name = TemporaryName(save.place, round);
      if (LinkUnnamed(save.fd, name)) save.temporary = std::move(name);
      else if (errno != EEXIST) return false;
    }
    if (save.temporary.empty()) return false;
  }
  if (rename(save.temporary.c_str(), save.place.c_str()) == 0) return true;
  const int error = errno;
  unlink(save.temporary.c_str());
  errno = error;
  return false;
}

}  // namespace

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

void backend::FinishSaving(Handle file, bool allowed) {
  Save save = Forget(Fd(file));
  bool placed = allowed;
  int error = EIO;
  if (placed && save.fd >= 0 && save.way != Way::kInPlace) {
    placed = Place(save);
    error = errno;
  }
  if (!placed && save.way == Way::kNamed && !save.temporary.empty()) unlink(save.temporary.c_str());
  close(Fd(file));
  if (placed) return;
  if (error == EBUSY) throw EFCreateError(save.path);
  throw EWriteError();
}

void backend::CloseSaved(Handle file) noexcept {
  Save save = Forget(Fd(file));
  if (save.way == Way::kNamed && !save.temporary.empty()) unlink(save.temporary.c_str());
  close(Fd(file));
}

bool SameFile(const std::string& path, const std::string& other) noexcept {
  try {
    struct stat a {};
    struct stat b {};
    if (stat(path.c_str(), &a) == 0) return stat(other.c_str(), &b) == 0 && SameIdentity(a, b);
    std::string place = path;
    std::string other_place = other;
    return FollowLinks(place) && FollowLinks(other_place) && place == other_place;
  } catch (...) {  // std::bad_alloc: told apart by name only
    return path == other;
  }
}

bool StandardOutputIs(const std::string& path) noexcept {
  struct stat out {};
  struct stat at {};
  return fstat(STDOUT_FILENO, &out) == 0 && S_ISREG(out.st_mode) && stat(path.c_str(), &at) == 0 &&
         SameIdentity(out, at);
}

}  // namespace krel::sys
