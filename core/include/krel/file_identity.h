// What tells an open file from another file, and from itself changed: the
// system's identity of the file and its modification time. A window that
// keeps what it read and saves over it later asks for these when it reads
// and again when it saves. Backends: POSIX, Win32 and the in-memory files.
#pragma once

#include <cstdint>
#include <optional>

#include "krel/platform.h"

namespace krel::sys {

struct FileIdentity {
  // Which file it is: the device and the inode on POSIX, the volume's serial
  // number and the file index on Win32. Another file put in its place (a
  // save by rename, sed -i) has another identity; a file rewritten in place
  // keeps it.
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  // When its bytes last changed, in nanoseconds from the system's epoch;
  // anyone may set it (touch), so it tells a change only where it moved.
  std::int64_t modified = 0;
};

// The same file, whatever its time says.
inline bool SameFile(const FileIdentity& a, const FileIdentity& b) noexcept {
  return a.volume == b.volume && a.file == b.file;
}

// The identity of an open file; nothing when the system cannot tell it.
std::optional<FileIdentity> IdentifyFile(Handle file) noexcept;

}  // namespace krel::sys
