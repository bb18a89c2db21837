// Win32 backend of the file calls: the system's own sharing modes and error
// codes. Paths are bytes of the ANSI code page, passed to the A functions as given.
#include <windows.h>

#include "krel/failures.h"
#include "krel/messages.h"
#include "backend.h"
#include "krel/platform.h"

namespace krel::sys {
namespace {

// ReadFile and WriteFile take a DWORD; big requests go in pieces of this size.
constexpr std::size_t kMaxChunk = std::size_t{1} << 30;

HANDLE Win(Handle file) { return reinterpret_cast<HANDLE>(file); }
Handle Ours(HANDLE file) { return reinterpret_cast<Handle>(file); }

int LastErrorCode() { return static_cast<int>(GetLastError()); }

DWORD Chunk(std::size_t size) { return static_cast<DWORD>(size < kMaxChunk ? size : kMaxChunk); }

}  // namespace

Handle backend::OpenForReading(const std::string& path) {
  // Others may read while we read, but nobody may write, replace or delete the file.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw EInOutError(LastErrorCode());
  return Ours(file);
}

std::uint64_t FileSize(Handle file) noexcept {
  LARGE_INTEGER size{};
  if (GetFileType(Win(file)) != FILE_TYPE_DISK || !GetFileSizeEx(Win(file), &size)) return 0;
  return static_cast<std::uint64_t>(size.QuadPart);
}

bool IsRegularFile(Handle file) noexcept { return GetFileType(Win(file)) == FILE_TYPE_DISK; }

std::size_t backend::Read(Handle file, char* buffer, std::size_t size) {
  DWORD got = 0;
  if (!ReadFile(Win(file), buffer, Chunk(size), &got, nullptr)) {
    int code = LastErrorCode();
    // A pipe whose writer has gone is at its end, as POSIX read() would say.
    if (code == ERROR_HANDLE_EOF || code == ERROR_BROKEN_PIPE) return 0;
    throw EInOutError(code);
  }
  return got;
}

void backend::CloseReader(Handle file) {
  if (!CloseHandle(Win(file))) throw EInOutError(LastErrorCode());
}

Handle backend::CreateForSaving(const std::string& path) {
  // Shared with nobody. CREATE_ALWAYS empties an existing file only once the
  // open is granted, so a refusal (a reader holds it, read-only, a folder)
  // leaves the disk as it was.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw EFCreateError(path);
  return Ours(file);
}

// Saves always copy here.
Handle backend::CreateForSavingFrom(Handle /*scratch*/, std::uint64_t /*size*/, const std::string& path,
                                    bool& placed) {
  placed = false;
  return backend::CreateForSaving(path);
}

std::size_t backend::Write(Handle file, const char* data, std::size_t size) noexcept {
  DWORD put = 0;
  if (!WriteFile(Win(file), data, Chunk(size), &put, nullptr)) return 0;
  return put;
}

void backend::CloseSaved(Handle file) noexcept {
  CloseHandle(Win(file));
}

Handle StandardInput() {
  HANDLE own = nullptr;
  HANDLE process = GetCurrentProcess();
  if (!DuplicateHandle(process, GetStdHandle(STD_INPUT_HANDLE), process, &own, 0, FALSE,
                       DUPLICATE_SAME_ACCESS))
    throw EInOutError(LastErrorCode());
  return Ours(own);
}

Handle StandardOutput() {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) throw EFCreateError(kStandardOutputName);
  return Ours(out);
}

std::size_t LastPathDelimiter(std::string_view path) noexcept {
  // Scan from the start: only then is it known which bytes are the second
  // byte of a double-byte character, whose 0x5C or 0x3A is no delimiter.
  // Lead bytes are never below 0x80 in any code page, so ASCII needs no call.
  std::size_t last = std::string_view::npos;
  for (std::size_t i = 0; i < path.size(); ++i) {
    auto byte = static_cast<unsigned char>(path[i]);
    if (byte == '\\' || byte == ':')
      last = i;
    else if (byte >= 0x80 && IsDBCSLeadByte(byte))
      ++i;  // skip the trail byte
  }
  return last;
}

}  // namespace krel::sys
