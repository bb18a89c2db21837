// POSIX errors as Windows system error codes. The codes that have messages
// of their own are 2, 3, 4 and 5; every other code shows as "I/O error %d".
#include "posix/error_codes.h"

#include <sys/stat.h>

#include <cerrno>

namespace krel::sys {
namespace {

// Windows system error codes used below.
constexpr int kFileNotFound = 2;          // ERROR_FILE_NOT_FOUND
constexpr int kPathNotFound = 3;          // ERROR_PATH_NOT_FOUND
constexpr int kTooManyOpenFiles = 4;      // ERROR_TOO_MANY_OPEN_FILES
constexpr int kAccessDenied = 5;          // ERROR_ACCESS_DENIED
constexpr int kInvalidHandle = 6;         // ERROR_INVALID_HANDLE
constexpr int kNotEnoughMemory = 8;       // ERROR_NOT_ENOUGH_MEMORY
constexpr int kNotReady = 21;             // ERROR_NOT_READY
constexpr int kGenFailure = 31;           // ERROR_GEN_FAILURE
constexpr int kSharingViolation = 32;     // ERROR_SHARING_VIOLATION
constexpr int kInvalidParameter = 87;     // ERROR_INVALID_PARAMETER
constexpr int kDiskFull = 112;            // ERROR_DISK_FULL
constexpr int kFileTooLarge = 223;        // ERROR_FILE_TOO_LARGE
constexpr int kIoDevice = 1117;           // ERROR_IO_DEVICE
constexpr int kCantResolveFilename = 1921;  // ERROR_CANT_RESOLVE_FILENAME

// ENOENT covers both a missing file and a missing folder: look at the folder.
int MissingEntryCode(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return kFileNotFound;  // the current directory exists
  std::string folder = slash == 0 ? "/" : path.substr(0, slash);
  struct stat st {};
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? kFileNotFound : kPathNotFound;
}

}  // namespace

int SystemErrorCode(int errnum, const std::string* path) {
  switch (errnum) {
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
    default: return kGenFailure;
  }
}

}  // namespace krel::sys
