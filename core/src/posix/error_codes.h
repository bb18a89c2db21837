// The one table from POSIX errors to the Windows system error codes that the
// failure messages are keyed on.
#pragma once

#include <string>

namespace krel::sys {

// The code for an errno value of a failed open, read or close. path, when
// given, tells a missing file (2) from a missing folder (3) on ENOENT.
int SystemErrorCode(int errnum, const std::string* path = nullptr);

// The folder part of path as open() and stat() take it: "." without a slash.
std::string FolderOf(const std::string& path);

}  // namespace krel::sys
