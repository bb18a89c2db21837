// POSIX backend of the scratch files: an O_TMPFILE in the folder the text
// will be saved to, so that the copy stays inside one file system (ext4 and
// XFS copy in the kernel, btrfs shares the blocks), or else a memory file.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <new>
#include <string>

#include "backend.h"
#include "krel/platform.h"
#include "posix/system_calls.h"

namespace krel::sys {
namespace {

int Fd(Handle file) { return static_cast<int>(file); }

// The errors with which a file pair refuses a way of copying, as opposed to
// a copy that failed (a full disk).
bool RefusesThisWay(int error) {
  return error == EXDEV || error == EINVAL || error == EOPNOTSUPP || error == ENOSYS ||
         error == EBADF || error == EPERM;
}

enum class Way { CopyFileRange, Sendfile, ReadWrite };

// One piece of the copy by the given way; the bytes stored, 0 for none, -1
// when this way is refused for the pair.
ssize_t CopyPiece(Way way, int from, off_t& offset, int to, std::size_t size, char* buffer) {
  ssize_t n = 0;
  switch (way) {
    case Way::CopyFileRange:
      n = RetryOnInterrupt([&] { return copy_file_range(from, &offset, to, nullptr, size, 0); });
      break;
    case Way::Sendfile:
      n = RetryOnInterrupt([&] { return sendfile(to, from, &offset, size); });
      break;
    case Way::ReadWrite: {
      n = RetryOnInterrupt([&] { return pread(from, buffer, size, offset); });
      if (n <= 0) return 0;
      const ssize_t put = RetryOnInterrupt([&] { return write(to, buffer, static_cast<std::size_t>(n)); });
      if (put > 0) offset += put;
      return put > 0 ? put : 0;
    }
  }
  if (n < 0) return RefusesThisWay(errno) ? -1 : 0;
  return n;
}

}  // namespace

Handle backend::CreateScratch(std::string_view folder) noexcept {
  try {
    std::string name = folder.empty() ? std::string(".") : std::string(folder);
    // The mode a new file gets, as a save may make this file itself the new file.
    int fd = RetryOnInterrupt([&] { return open(name.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666); });
    // A folder where no file may be made, or a file system without unnamed
    // files: the text waits in memory pages of the page cache instead.
    if (fd < 0) fd = memfd_create("krel-scratch", MFD_CLOEXEC);
    return fd < 0 ? kNoScratch : fd;
  } catch (const std::bad_alloc&) {
    return kNoScratch;
  }
}

bool backend::AppendScratch(Handle scratch, const char* data, std::size_t size) noexcept {
  while (size != 0) {
    const ssize_t put = RetryOnInterrupt([&] { return write(Fd(scratch), data, size < kMaxChunk ? size : kMaxChunk); });
    if (put <= 0) return false;
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

std::size_t ReadScratch(Handle scratch, std::uint64_t offset, char* buffer, std::size_t size) noexcept {
  std::size_t got = 0;
  while (got < size) {
    const std::size_t piece = size - got < kMaxChunk ? size - got : kMaxChunk;
    const ssize_t n =
        RetryOnInterrupt([&] { return pread(Fd(scratch), buffer + got, piece, static_cast<off_t>(offset + got)); });
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

std::uint64_t CopyScratchToSaved(Handle scratch, std::uint64_t size, Handle saved) noexcept {
  // Each piece copied is dropped from the scratch file, so that a save to a
  // nearly full disk needs room for the new file and one piece, not twice.
  constexpr std::size_t kPiece = std::size_t{8} << 20;
  constexpr std::size_t kBuffer = std::size_t{1} << 20;
  std::unique_ptr<char[]> buffer;
  // Into a pipe or a socket the system's copy lends the pages themselves,
  // which the hole punched next would take back before the reader has them:
  // what is no regular file gets the bytes copied.
  struct stat st {};
  Way way = fstat(Fd(saved), &st) == 0 && S_ISREG(st.st_mode) ? Way::CopyFileRange : Way::ReadWrite;
  off_t offset = 0;
  FaultInjector* faults = CurrentFaultInjector();
  while (static_cast<std::uint64_t>(offset) < size) {
    std::uint64_t left = size - static_cast<std::uint64_t>(offset);
    std::size_t piece = left < kPiece ? static_cast<std::size_t>(left) : kPiece;
    if (faults) piece = faults->OnWrite(saved, piece);
    if (piece == 0) break;
    if (way == Way::ReadWrite && !buffer) {
      buffer.reset(new (std::nothrow) char[kBuffer]);
      if (!buffer) break;
    }
    if (way == Way::ReadWrite && piece > kBuffer) piece = kBuffer;
    const off_t from = offset;
    ssize_t n = CopyPiece(way, Fd(scratch), offset, Fd(saved), piece, buffer.get());
    if (n < 0) {  // this pair of files wants the next, plainer way
      way = way == Way::CopyFileRange ? Way::Sendfile : Way::ReadWrite;
      continue;
    }
    if (n == 0) break;
    fallocate(Fd(scratch), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, from, offset - from);
  }
  return static_cast<std::uint64_t>(offset);
}

void CloseScratch(Handle scratch) noexcept {
  if (scratch != kNoScratch) close(Fd(scratch));
}

}  // namespace krel::sys
