// The folder part and the file-name part of a path, split at its last
// delimiter ('/' on POSIX; '\' and ':' on Windows).
#pragma once

#include <string_view>

namespace krel {

// Everything up to and including the last delimiter; empty without one.
std::string_view FolderPart(std::string_view path) noexcept;
// Everything after the last delimiter; the whole path without one.
std::string_view FileNamePart(std::string_view path) noexcept;

}  // namespace krel
