// The identity of an open in-memory file: a number given to its entry the
// first time it is asked for, so that a file put anew at a path (Remove,
// then PutFile) is another file, while PutFile over a file keeps it, as a
// rewrite in place does on disk. The in-memory files keep no times.
#include <iterator>
#include <map>
#include <memory>

#include "krel/file_identity.h"
#include "memfs/table.h"

namespace krel::sys {
namespace {

using memfs::detail::Entry;

// By the entry's control block, which a weak pointer keeps from being
// reused: a later entry at the same address still gets a number of its own.
std::map<std::weak_ptr<Entry>, std::uint64_t, std::owner_less<>>& Numbers() {
  static std::map<std::weak_ptr<Entry>, std::uint64_t, std::owner_less<>> numbers;
  return numbers;
}

}  // namespace

std::optional<FileIdentity> IdentifyFile(Handle file) noexcept {
  const memfs::detail::OpenFile* open = memfs::detail::TheTable().Get(file);
  if (!open) return std::nullopt;
  static std::uint64_t last = 0;
  try {
    auto& numbers = Numbers();
    for (auto it = numbers.begin(); it != numbers.end();) it = it->first.expired() ? numbers.erase(it) : std::next(it);
    const auto [it, added] = numbers.try_emplace(open->entry, last + 1);
    if (added) ++last;
    return FileIdentity{0, it->second, 0};
  } catch (...) {  // no memory for the number: not told, as a system that cannot tell
    return std::nullopt;
  }
}

}  // namespace krel::sys
