// The platform layer: the one place where files are opened, read, written and
// closed, and where big buffers get their memory. Backends: POSIX and Win32.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace krel::sys {

// An open file: a POSIX descriptor or a Win32 HANDLE.
using Handle = std::intptr_t;

// Opens an existing file for reading, shared with readers only: while it is
// open nobody can save over it. Throws EInOutError with the refusal's code.
Handle OpenForReading(const std::string& path);

// The size of an open file in bytes; 0 when the system cannot tell.
std::uint64_t FileSize(Handle file) noexcept;

// True for a regular file, which a second open reads again from its start;
// false for a pipe, FIFO, socket, terminal or other device, whose bytes come once.
bool IsRegularFile(Handle file) noexcept;

// Reads up to size bytes; 0 only at the end of the file. Throws EInOutError.
std::size_t Read(Handle file, char* buffer, std::size_t size);

// Releases a reader's file. Throws EInOutError when the system reports that
// the close failed; the handle is released either way.
void CloseReader(Handle file);

// Saving: the text is written to a new file beside the one at path, shared
// with nobody, and takes path's place only at FinishSaving, in one rename:
// whoever looks at path, also after the process is killed half-way, sees
// the old file or the whole new one, never a part. A file already at path
// (its symbolic links followed, so that a link stays a link) is checked and
// held as a save's: a refusal changes nothing on disk, and nobody else may
// take it until the save ends. The new file gets the old one's permissions,
// and its owner where the system lets it; other hard links to the old file
// keep the old text. A device (/dev/null) is written in place; so is a file
// in a folder where no new file may be made.

// Begins a save to path. Throws EFCreateError with the path as given. Never
// replaces a file that a reader of this process holds open.
Handle CreateForSaving(const std::string& path);

// Begins a save as CreateForSaving does; but where the scratch file, holding
// exactly size bytes, lies on path's file system, the scratch file itself
// becomes the new file, so that its text is never copied: placed tells
// which. Either way the handle is open for saving, placed at the end of that
// text, and the scratch file must not be appended to any more.
Handle CreateForSavingFrom(Handle scratch, std::uint64_t size, const std::string& path, bool& placed);

// Writes up to size bytes and gives how many the system stored; 0 when it
// stores nothing more or reports an error.
std::size_t Write(Handle file, const char* data, std::size_t size) noexcept;

// Puts the text written in path's place and releases the file. Throws
// EFCreateError when another program took path meanwhile and holds it, and
// EWriteError when the system refuses the rename; either way path keeps
// what it held and the file is released.
void FinishSaving(Handle file);

// Releases a save that is not finished: the text written is dropped and
// path keeps what it held (a device or a file written in place keeps what
// was written). A failed close is not reported.
void CloseSaved(Handle file) noexcept;

// True when path and other name one file: the same file by identity, or,
// where path is missing, the name its symbolic links end at is other's.
bool SameFile(const std::string& path, const std::string& other) noexcept;
// True when standard output is the regular file at path.
bool StandardOutputIs(const std::string& path) noexcept;

// Scratch files: text that is made before it may be saved (a command reads
// its whole original before it creates the new file) waits in an unnamed file
// that the system drops at its close, so that its cost rides on the page cache
// rather than on fresh memory. kNoScratch when the system cannot make one;
// the caller then keeps the text in memory.
inline constexpr Handle kNoScratch = -1;
// A scratch file in the folder (empty: the current one), on the file system
// the text will be saved to, or else one in memory.
Handle CreateScratch(std::string_view folder) noexcept;
// Appends all size bytes; false when the system stores fewer (a full disk).
bool AppendScratch(Handle scratch, const char* data, std::size_t size) noexcept;
// Reads up to size bytes from offset; how many it read, 0 on a failure.
std::size_t ReadScratch(Handle scratch, std::uint64_t offset, char* buffer, std::size_t size) noexcept;
// Copies the first size bytes of the scratch file to the end of a file
// open for saving, inside the system where it can; how many it stored.
std::uint64_t CopyScratchToSaved(Handle scratch, std::uint64_t size, Handle saved) noexcept;
void CloseScratch(Handle scratch) noexcept;

// Standard input, for the commands that read "-": a handle of its own, read
// with Read and released with CloseReader, which leaves the process's
// standard input open. Until then it counts as a file being read, so that
// no save empties the file it is. Throws EInOutError.
Handle StandardInput();
// Standard output, for the commands that write "-": written with Write, never
// closed. Throws EFCreateError naming standard output when it is closed, or
// is a file being read (the original, or standard input), or a handle of
// this process that took the number of a standard output closed before it
// started. From then on a save never empties the file it is.
Handle StandardOutput();

// The index of the last path delimiter of path, or npos when it has none.
std::size_t LastPathDelimiter(std::string_view path) noexcept;

// Memory for buffers that grow without copying: reserved address space whose
// pages cost nothing until they are first touched.
struct Region {
  char* data = nullptr;
  std::size_t capacity = 0;
};
Region ReserveMemory(std::size_t bytes);                   // throws std::bad_alloc
Region GrowMemory(Region region, std::size_t bytes);       // keeps the content
void ReleaseMemory(Region region) noexcept;

// Test seam: while an injector is set, each file call above asks it first.
// The default answers change nothing.
class FaultInjector {
 public:
  virtual ~FaultInjector() = default;
  // A non-zero code makes the open fail with that code.
  virtual int OnOpenForReading(const std::string& /*path*/) { return 0; }
  // A non-zero code makes the read fail; size may be lowered to shorten it.
  virtual int OnRead(Handle /*file*/, std::size_t& /*size*/) { return 0; }
  // A non-zero code makes the close fail after the file is released.
  virtual int OnCloseReader(Handle /*file*/) { return 0; }
  // False refuses the create.
  virtual bool OnCreateForSaving(const std::string& /*path*/) { return true; }
  // How many of size bytes the write may store; asked for copies from a
  // scratch file too.
  virtual std::size_t OnWrite(Handle /*file*/, std::size_t size) { return size; }
  // False makes CreateScratch answer kNoScratch.
  virtual bool OnCreateScratch() { return true; }
  // How many of size bytes an append to a scratch file may store.
  virtual std::size_t OnAppendScratch(Handle /*scratch*/, std::size_t size) { return size; }
  // Told of every close of a saved file, finished or not.
  virtual void OnCloseSaved(Handle /*file*/) {}
  // False makes FinishSaving fail as a refused rename does.
  virtual bool OnFinishSaving(Handle /*file*/) { return true; }

  // Asked only by the POSIX backend, whose locks and unnamed files these are.
  // A non-zero errno makes the lock request on file fail with it, as a file
  // system without locks answers (ENOLCK, EINVAL, EOPNOTSUPP).
  virtual int OnLock(Handle /*file*/) { return 0; }
  // A non-zero errno makes the open of an unnamed new file in folder fail
  // with it, as a file system without them answers (EOPNOTSUPP).
  virtual int OnOpenUnnamed(const std::string& /*folder*/) { return 0; }
  // Told when a save has made and locked its new file for path, before it
  // is written: the moment another process may make or take path first.
  virtual void OnCreatedUnplaced(const std::string& /*path*/) {}
};
void SetFaultInjector(FaultInjector* injector) noexcept;
FaultInjector* CurrentFaultInjector() noexcept;

}  // namespace krel::sys
