// The identity of an open file on POSIX: its device, inode and st_mtim.
#include "krel/file_identity.h"

#include <sys/stat.h>

namespace krel::sys {

std::optional<FileIdentity> IdentifyFile(Handle file) noexcept {
  struct stat st {};
  if (fstat(static_cast<int>(file), &st) != 0) return std::nullopt;
  FileIdentity identity;
  identity.volume = static_cast<std::uint64_t>(st.st_dev);
  identity.file = static_cast<std::uint64_t>(st.st_ino);
  identity.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  return identity;
}

}  // namespace krel::sys
