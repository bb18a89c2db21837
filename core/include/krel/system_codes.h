// The Windows system error codes that Krel's I/O failures carry. The POSIX
// backend maps errno values onto them, so both systems report alike; the
// first four have messages of their own, every other shows as "I/O error %d".
#pragma once

namespace krel::code {

inline constexpr int kFileNotFound = 2;             // ERROR_FILE_NOT_FOUND
inline constexpr int kPathNotFound = 3;             // ERROR_PATH_NOT_FOUND
inline constexpr int kTooManyOpenFiles = 4;         // ERROR_TOO_MANY_OPEN_FILES
inline constexpr int kAccessDenied = 5;             // ERROR_ACCESS_DENIED
inline constexpr int kInvalidHandle = 6;            // ERROR_INVALID_HANDLE
inline constexpr int kNotEnoughMemory = 8;          // ERROR_NOT_ENOUGH_MEMORY
inline constexpr int kNotReady = 21;                // ERROR_NOT_READY
inline constexpr int kGenFailure = 31;              // ERROR_GEN_FAILURE
inline constexpr int kSharingViolation = 32;        // ERROR_SHARING_VIOLATION
inline constexpr int kHandleEof = 38;               // ERROR_HANDLE_EOF
inline constexpr int kInvalidParameter = 87;        // ERROR_INVALID_PARAMETER
inline constexpr int kDiskFull = 112;               // ERROR_DISK_FULL
inline constexpr int kFileTooLarge = 223;           // ERROR_FILE_TOO_LARGE
inline constexpr int kIoDevice = 1117;              // ERROR_IO_DEVICE
inline constexpr int kCantResolveFilename = 1921;   // ERROR_CANT_RESOLVE_FILENAME

}  // namespace krel::code
