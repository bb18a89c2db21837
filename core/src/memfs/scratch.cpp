// Scratch files of the in-memory backend: unnamed byte buffers, asked of the
// fault injector at the same points as on disk, so that the core's way
// through a scratch file is the one fuzzed, as on Linux.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "backend.h"
#include "krel/platform.h"
#include "memfs/table.h"

namespace krel::sys {
namespace {

using memfs::detail::TheTable;

// The pieces in which the disk's copy asks how much the save may store.
constexpr std::size_t kPiece = std::size_t{8} << 20;

}  // namespace

Handle backend::CreateScratch(std::string_view) noexcept {
  try {
    return TheTable().Open(std::make_shared<memfs::detail::Entry>(), true);
  } catch (const std::bad_alloc&) {
    return kNoScratch;
  }
}

bool backend::AppendScratch(Handle scratch, const char* data, std::size_t size) noexcept {
  memfs::detail::OpenFile* open = TheTable().Get(scratch);
  if (!open) return false;
  try {
    open->entry->bytes.append(data, size);
  } catch (const std::bad_alloc&) {  // a full disk, as far as the caller can tell
    return false;
  }
  return true;
}

std::size_t ReadScratch(Handle scratch, std::uint64_t offset, char* buffer, std::size_t size) noexcept {
  const memfs::detail::OpenFile* open = TheTable().Get(scratch);
  if (!open || offset >= open->entry->bytes.size()) return 0;
  const std::size_t from = static_cast<std::size_t>(offset);
  const std::size_t got = std::min(size, open->entry->bytes.size() - from);
  std::memcpy(buffer, open->entry->bytes.data() + from, got);
  return got;
}

std::uint64_t CopyScratchToSaved(Handle scratch, std::uint64_t size, Handle saved) noexcept {
  const memfs::detail::OpenFile* from = TheTable().Get(scratch);
  memfs::detail::OpenFile* to = TheTable().Get(saved);
  if (!from || !to || !to->saving) return 0;
  const std::string& bytes = from->entry->bytes;
  const std::size_t end = static_cast<std::size_t>(std::min<std::uint64_t>(size, bytes.size()));
  FaultInjector* faults = CurrentFaultInjector();
  std::size_t offset = 0;
  try {
    while (offset < end) {
      std::size_t piece = std::min(end - offset, kPiece);
      if (faults) piece = std::min(piece, faults->OnWrite(saved, piece));
      if (piece == 0) break;
      to->entry->bytes.append(bytes, offset, piece);
      offset += piece;
    }
  } catch (const std::bad_alloc&) {  // what was stored is all there is
  }
  return offset;
}

void CloseScratch(Handle scratch) noexcept {
  if (scratch != kNoScratch) TheTable().Release(scratch);
}

}  // namespace krel::sys
