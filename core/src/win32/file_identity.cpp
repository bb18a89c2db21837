// The identity of an open file on Win32: its volume's serial number, its file
// index and its last write time, as GetFileInformationByHandle tells them.
#include "krel/file_identity.h"

#include <windows.h>

namespace krel::sys {

std::optional<FileIdentity> IdentifyFile(Handle file) noexcept {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(reinterpret_cast<HANDLE>(file), &info)) return std::nullopt;
  const auto join = [](DWORD high, DWORD low) { return (std::uint64_t{high} << 32) | low; };
  FileIdentity identity;
  identity.volume = info.dwVolumeSerialNumber;
  identity.file = join(info.nFileIndexHigh, info.nFileIndexLow);
  // FILETIME counts 100 ns from 1601; what matters is only that it moves.
  identity.modified =
      static_cast<std::int64_t>(join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime)) * 100;
  return identity;
}

}  // namespace krel::sys
