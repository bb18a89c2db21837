// The file calls of the platform layer on the in-memory table: the same
// sharing as on disk (readers share with readers, a save with nobody), the
// same codes for what fails.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "krel/failures.h"
#include "krel/messages.h"
#include "backend.h"
#include "krel/platform.h"
#include "krel/system_codes.h"
#include "memfs/table.h"
#include "posix/error_codes.h"

namespace krel::sys {
namespace {

using memfs::detail::TheTable;

}  // namespace

Handle backend::OpenForReading(const std::string& path) {
  memfs::detail::Found found = TheTable().Find(path);
  if (!found.entry) throw EInOutError(found.code);
  if (found.entry->folder) throw EInOutError(SystemErrorCode(EISDIR));
  if (found.entry->saving) throw EInOutError(code::kSharingViolation);  // the lock of the save
  return TheTable().Open(std::move(found.entry), false);
}

std::uint64_t FileSize(Handle file) noexcept {
  const memfs::detail::OpenFile* open = TheTable().Get(file);
  return open ? open->entry->bytes.size() : 0;
}

bool IsRegularFile(Handle file) noexcept {
  const memfs::detail::OpenFile* open = TheTable().Get(file);
  return open && !open->entry->stream;
}

std::size_t backend::Read(Handle file, char* buffer, std::size_t size) {
  memfs::detail::OpenFile* open = TheTable().Get(file);
  if (!open) throw EInOutError(SystemErrorCode(EBADF));
  const std::string& bytes = open->entry->bytes;
  // The file may have been cut below the position since the last read.
  const std::size_t got = open->position < bytes.size() ? std::min(size, bytes.size() - open->position) : 0;
  std::memcpy(buffer, bytes.data() + open->position, got);
  open->position += got;
  return got;
}

void backend::CloseReader(Handle file) {
  const bool open = TheTable().Get(file) != nullptr;
  TheTable().Release(file);
  if (!open) throw EInOutError(SystemErrorCode(EBADF));
}

Handle backend::CreateForSaving(const std::string& path) {
  memfs::detail::Found found = TheTable().Find(path);
  // The text goes to an entry of its own, which takes the path's place when
  // the save is finished; the entry there is held as a save's until then.
  if (!found.entry) {
    if (!found.folder_found || path.ends_with('/')) throw EFCreateError(path);
  } else if (found.entry->folder || found.entry->saving || found.entry->readers > 0) {
    throw EFCreateError(path);
  }
  const Handle file = TheTable().Open(std::make_shared<memfs::detail::Entry>(), true);
  memfs::detail::OpenFile* open = TheTable().Get(file);
  open->place = path;
  if (found.entry) {
    found.entry->saving = true;
    open->replaced = std::move(found.entry);
  }
  return file;
}

// Saves always copy here.
Handle backend::CreateForSavingFrom(Handle /*scratch*/, std::uint64_t /*size*/, const std::string& path,
                                    bool& placed) {
  placed = false;
  return backend::CreateForSaving(path);
}

std::size_t backend::Write(Handle file, const char* data, std::size_t size) noexcept {
  memfs::detail::OpenFile* open = TheTable().Get(file);
  if (!open || !open->saving) return 0;
  try {
    open->entry->bytes.append(data, size);
  } catch (const std::bad_alloc&) {  // a full disk, as far as the caller can tell
    return 0;
  }
  return size;
}

void backend::FinishSaving(Handle file, bool allowed) {
  memfs::detail::OpenFile* open = TheTable().Get(file);
  bool free = true;
  if (allowed && open && open->saving && !open->place.empty()) {
    // What took the path meanwhile is replaced only when nobody holds it.
    memfs::detail::Found found = TheTable().Find(open->place);
    const memfs::detail::Entry* there = found.entry.get();
    free = there ? there == open->replaced.get() || (!there->folder && !there->saving && there->readers == 0)
                 : found.folder_found;
    if (free) TheTable().Replace(open->place, open->entry);
  }
  const std::string place = open ? open->place : std::string();
  TheTable().Release(file);
  if (!free) throw EFCreateError(place);
  if (!allowed) throw EWriteError();
}

void backend::CloseSaved(Handle file) noexcept {
  TheTable().Release(file);
}

bool SameFile(const std::string& path, const std::string& other) noexcept {
  const memfs::detail::Found a = TheTable().Find(path);
  if (!a.entry) return path == other;
  return a.entry == TheTable().Find(other).entry;
}

// Standard output is an unnamed file of its own here.
bool StandardOutputIs(const std::string& /*path*/) noexcept { return false; }

// The standard streams are unnamed files of their own (memfs.h).
Handle StandardInput() {
  auto entry = std::make_shared<memfs::detail::Entry>();
  entry->bytes = TheTable().standard_input();
  entry->stream = true;
  return TheTable().Open(std::move(entry), false);
}

Handle StandardOutput() {
  const Handle out = TheTable().StandardOutput();
  if (out == -1) throw EFCreateError(kStandardOutputName);
  return out;
}

std::size_t LastPathDelimiter(std::string_view path) noexcept { return path.rfind('/'); }

}  // namespace krel::sys
