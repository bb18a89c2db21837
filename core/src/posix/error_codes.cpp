// POSIX errors as Windows system error codes.
#include "posix/error_codes.h"

#include <sys/stat.h>

#include <cerrno>

#include "krel/system_codes.h"

namespace krel::sys {
namespace {

using namespace code;

// ENOENT covers both a missing file and a missing folder: look at the folder.
int MissingEntryCode(const std::string& path) {
  struct stat st {};
  // For "a/b.txt", if "a" exists and is a folder, only the file is missing (kFileNotFound); if "a"
  // is missing, is not a folder, or stat fails, the result is kPathNotFound.
  return stat(FolderOf(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? kFileNotFound : kPathNotFound;
}

}  // namespace

std::string FolderOf(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  // No slash means the current folder; "/x" gives "/" and "a/b/c" gives "a/b".
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

int SystemErrorCode(int errnum, const std::string* path) {
  switch (errnum) {
    // Without a path the folder can't be checked, so a missing entry counts as a missing file.
    case ENOENT: return path ? MissingEntryCode(*path) : kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return kAccessDenied;
    case EAGAIN:  // a conflicting lock
    case ETXTBSY:
    case EBUSY: return kSharingViolation;
    case EBADF: return kInvalidHandle;
    case ENOMEM: return kNotEnoughMemory;
    case ENXIO:
    case ENODEV: return kNotReady;
    case EINVAL: return kInvalidParameter;
    case ENOSPC:
    case EDQUOT: return kDiskFull;
    case EFBIG:
    case EOVERFLOW: return kFileTooLarge;
    case EIO: return kIoDevice;
    case ELOOP: return kCantResolveFilename;
    // Any errno not listed becomes kGenFailure.
    default: return kGenFailure;
  }
}

}  // namespace krel::sys
