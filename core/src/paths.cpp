// Folder and file-name parts; which bytes delimit is the platform's rule.
#include "krel/paths.h"

#include "krel/platform.h"

namespace krel {

std::string_view FolderPart(std::string_view path) noexcept {
  std::size_t at = sys::LastPathDelimiter(path);
  return at == std::string_view::npos ? std::string_view{} : path.substr(0, at + 1);
}

std::string_view FileNamePart(std::string_view path) noexcept {
  std::size_t at = sys::LastPathDelimiter(path);
  return at == std::string_view::npos ? path : path.substr(at + 1);
}

}  // namespace krel
