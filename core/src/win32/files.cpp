// Win32 backend of the file calls: the system's own sharing modes and error
// codes. Paths are bytes of the ANSI code page, passed to the A functions as given.
#include <windows.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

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

namespace {

// Names tried for a temporary beside the new file before giving up.
constexpr int kMaxTemporaryNames = 32;

// A save under way: the temporary its handle writes, the file it replaces
// when finished, and that file, held shared with nobody until then.
struct Save {
  HANDLE file = INVALID_HANDLE_VALUE;
  HANDLE old = INVALID_HANDLE_VALUE;
  std::string path;
  std::string temporary;  // empty: the file is written in place
};

// The saves under way; a lock keeps the table sound should a second thread save.
std::mutex& Guard() {
  static std::mutex guard;
  return guard;
}
std::vector<Save>& Saves() {
  static std::vector<Save> saves;
  return saves;
}

Save Forget(HANDLE file) {
  std::lock_guard<std::mutex> hold(Guard());
  std::vector<Save>& saves = Saves();
  for (auto it = saves.begin(); it != saves.end(); ++it)
    if (it->file == file) {
      Save save = std::move(*it);
      saves.erase(it);
      return save;
    }
  return {};
}

std::string TemporaryName(const std::string& path, int round) {
  // The system takes '/' as a delimiter too, and no code page has it as a
  // second byte.
  std::size_t delimiter = LastPathDelimiter(path);
  const std::size_t slash = path.rfind('/');
  if (slash != std::string::npos && (delimiter == std::string::npos || slash > delimiter)) delimiter = slash;
  const std::string folder = delimiter == std::string::npos ? std::string() : path.substr(0, delimiter + 1);
  char tail[32];
  const unsigned long mix = (GetTickCount() * 2654435761UL) ^ (GetCurrentProcessId() << 12) ^ static_cast<unsigned long>(round);
  std::snprintf(tail, sizeof tail, ".krel-save-%08lx", mix & 0xffffffffUL);
  return folder + tail;
}

// The temporary beside path, made shared with nobody; INVALID_HANDLE_VALUE
// with the system's error when none can be made.
HANDLE MakeTemporary(const std::string& path, std::string& name) {
  for (int round = 0; round < kMaxTemporaryNames; ++round) {
    name = TemporaryName(path, round);
    HANDLE file = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

bool Identity(HANDLE file, BY_HANDLE_FILE_INFORMATION& info) {
  return file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &info);
}

bool Identity(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
  HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  const bool known = Identity(file, info);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return known;
}

bool SameIdentity(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace

Handle backend::CreateForSaving(const std::string& path) {
  // A file already there is opened shared with nobody, which a reader, a
  // read-only file or a folder refuses, and held so until the new text
  // replaces it; a refusal leaves the disk as it was.
  Save save;
  save.path = path;
  if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
    save.old = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (save.old == INVALID_HANDLE_VALUE) throw EFCreateError(path);
  } else {
    // A name the system takes at all, in a folder that is there: made for a
    // moment and gone at its close, so that what is refused is refused now.
    HANDLE probe = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (probe == INVALID_HANDLE_VALUE) throw EFCreateError(path);
    CloseHandle(probe);
  }
  // A device (NUL) is written in place; so is a file in a folder where no
  // new file may be made.
  if (save.old == INVALID_HANDLE_VALUE || GetFileType(save.old) == FILE_TYPE_DISK)
    save.file = MakeTemporary(path, save.temporary);
  if (save.file == INVALID_HANDLE_VALUE) {
    save.temporary.clear();
    if (save.old == INVALID_HANDLE_VALUE) throw EFCreateError(path);
    if (GetFileType(save.old) == FILE_TYPE_DISK && !SetEndOfFile(save.old)) {
      CloseHandle(save.old);
      throw EFCreateError(path);
    }
    save.file = std::exchange(save.old, INVALID_HANDLE_VALUE);
  }
  const Handle file = Ours(save.file);
  std::lock_guard<std::mutex> hold(Guard());
  Saves().push_back(std::move(save));
  return file;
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

void backend::FinishSaving(Handle file, bool allowed) {
  Save save = Forget(Win(file));
  CloseHandle(Win(file));
  if (save.old != INVALID_HANDLE_VALUE) CloseHandle(save.old);
  if (save.temporary.empty()) {
    if (!allowed) throw EWriteError();
    return;
  }
  if (allowed && MoveFileExA(save.temporary.c_str(), save.path.c_str(), MOVEFILE_REPLACE_EXISTING)) return;
  const DWORD error = allowed ? GetLastError() : ERROR_WRITE_FAULT;
  DeleteFileA(save.temporary.c_str());
  // Another program took the file meanwhile and holds it.
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED) throw EFCreateError(save.path);
  throw EWriteError();
}

void backend::CloseSaved(Handle file) noexcept {
  Save save = Forget(Win(file));
  CloseHandle(Win(file));
  if (save.old != INVALID_HANDLE_VALUE) CloseHandle(save.old);
  if (!save.temporary.empty()) DeleteFileA(save.temporary.c_str());
}

bool SameFile(const std::string& path, const std::string& other) noexcept {
  BY_HANDLE_FILE_INFORMATION a{};
  BY_HANDLE_FILE_INFORMATION b{};
  if (Identity(path, a)) return Identity(other, b) && SameIdentity(a, b);
  char full_path[MAX_PATH];
  char full_other[MAX_PATH];
  const DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, full_path, nullptr);
  const DWORD m = GetFullPathNameA(other.c_str(), MAX_PATH, full_other, nullptr);
  return n != 0 && n < MAX_PATH && m != 0 && m < MAX_PATH && lstrcmpiA(full_path, full_other) == 0;
}

bool StandardOutputIs(const std::string& path) noexcept {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  BY_HANDLE_FILE_INFORMATION a{};
  BY_HANDLE_FILE_INFORMATION b{};
  return out != nullptr && GetFileType(out) == FILE_TYPE_DISK && Identity(out, a) && Identity(path, b) &&
         SameIdentity(a, b);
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
