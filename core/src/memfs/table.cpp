// The table of the in-memory files, and the calls that set it up and look at it.
#include "memfs/table.h"

#include <cerrno>
#include <new>
#include <stdexcept>

#include "krel/memfs.h"
#include "posix/error_codes.h"

namespace krel::memfs {
namespace detail {
namespace {

// Handles start above the standard streams' descriptors, as on disk, so
// that no handle is 0.
constexpr sys::Handle kFirstHandle = 3;

}  // namespace

// Clear adds the root folder "/", so a new table already has the folder that Find looks up for a
// path such as "/x".
Table::Table() { Clear(); }

// Only the entries go. Open handles, standard input and standard output stay, and an open handle's
// shared entry keeps its bytes after its path is gone.
void Table::Clear() {
  entries_.clear();
  Add("/", true);
}

Found Table::Find(std::string_view path) const {
  // A path that ends in a delimiter names a folder: "film.sub/" is no file.
  std::string_view name = path;
  bool as_folder = false;
  // Every trailing delimiter is dropped except a lone "/": "a//" is looked up as "a", and "/"
  // stays the root.
  while (name.size() > 1 && name.back() == '/') {
    name.remove_suffix(1);
    as_folder = true;
  }
  if (auto it = entries_.find(name); it != entries_.end()) {
    // A name that ends in a delimiter but names a file gives ENOTDIR, as "film.sub/" does on disk.
    if (as_folder && !it->second->folder) return {nullptr, sys::SystemErrorCode(ENOTDIR), false};
    return {it->second, 0, true};
  }
  // Missing: a missing file when its folder is there, else a missing folder.
  // The disk says ENOENT for both and tells them apart by the folder too.
  const std::size_t slash = name.rfind('/');
  // A bare name such as "x" lies in the current folder, which counts as present; an empty name has
  // no folder.
  bool folder_found = !name.empty() && slash == std::string_view::npos;  // the current folder
  if (slash != std::string_view::npos) {
    // The folder of "/x" is the root and that of "a/b/c" is "a/b", and it must be a folder entry,
    // not a file.
    auto folder = entries_.find(slash == 0 ? std::string_view("/") : name.substr(0, slash));
    folder_found = folder != entries_.end() && folder->second->folder;
  }
  // An empty name gives ENOENT with folder_found false; "a/x" with no folder "a", or with "a" a
  // file, gives ENOTDIR.
  return {nullptr, sys::SystemErrorCode(folder_found || name.empty() ? ENOENT : ENOTDIR), folder_found};
}

// The ordered map keeps everything under a folder together after lower_bound of path plus "/", so
// one sweep erases the whole subtree: "a" takes "a/b" and "a/b/c" but not "ab".
void Table::Remove(std::string_view path) {
  entries_.erase(std::string(path));
  const std::string inside = path.ends_with('/') ? std::string(path) : std::string(path) + '/';
  auto it = entries_.lower_bound(inside);
  while (it != entries_.end() && it->first.starts_with(inside)) it = entries_.erase(it);
  // Removing "/" erases every key, the root among them, so the root is put back for Find.
  if (path == "/") Add("/", true);
}

// emplace keeps whatever is already at path, so this serves a path that Find did not find.
std::shared_ptr<Entry> Table::Add(std::string_view path, bool folder) {
  auto entry = std::make_shared<Entry>();
  entry->folder = folder;
  entries_.emplace(std::string(path), entry);
  return entry;
}

// An entry put aside stays alive for as long as any open handle holds it.
void Table::Replace(std::string_view path, std::shared_ptr<Entry> entry) {
  entries_.insert_or_assign(std::string(path), std::move(entry));
}

// The lowest free slot is taken. With handles 3, 4 and 5 open and 4 released, the next Open
// returns 4.
sys::Handle Table::Open(std::shared_ptr<Entry> entry, bool saving) {
  std::size_t slot = 0;
  while (slot < open_.size() && open_[slot].entry) ++slot;
  // The slot is made before the entry's flags change, so a bad_alloc here leaves the entry as it
  // was.
  if (slot == open_.size()) open_.emplace_back();
  if (saving)
    entry->saving = true;
  else
    ++entry->readers;
  open_[slot] = {std::move(entry), 0, saving, {}, nullptr};
  // Slot 0 is handle 3.
  return static_cast<sys::Handle>(slot) + kFirstHandle;
}

OpenFile* Table::Get(sys::Handle file) noexcept {
  // A handle below 3 (-1 among them), one past the end, or one on a freed slot gives null.
  if (file < kFirstHandle || file - kFirstHandle >= static_cast<sys::Handle>(open_.size())) return nullptr;
  OpenFile& open = open_[static_cast<std::size_t>(file - kFirstHandle)];
  return open.entry ? &open : nullptr;
}

// Undoes what Open counted, clears the save mark on the entry a save held as replaced, then
// empties the slot for reuse. An unknown handle is ignored.
void Table::Release(sys::Handle file) noexcept {
  OpenFile* open = Get(file);
  if (!open) return;
  if (open->saving)
    open->entry->saving = false;
  else
    --open->entry->readers;
  if (open->replaced) open->replaced->saving = false;
  *open = {};
}

std::size_t Table::OpenCount() const noexcept {
  std::size_t count = 0;
  for (const OpenFile& open : open_)
    if (open.entry) ++count;
  return count;
}

// The saver is opened on the first call. When that fails the handle stays -1, and the next call
// tries again.
sys::Handle Table::StandardOutput() noexcept {
  if (standard_output_ == -1) {
    try {
      standard_output_ = Open(std::make_shared<Entry>(), true);
    } catch (const std::bad_alloc&) {
    }
  }
  return standard_output_;
}

Table& TheTable() {
  static Table table;
  return table;
}

}  // namespace detail

using detail::TheTable;

void Reset() {
  TheTable().Clear();
}

void Remove(const std::string& path) {
  TheTable().Remove(path);
}

// Each prefix ending before a delimiter becomes a folder in turn: "/a/b" makes "/a", then "/a/b".
// The search starts at 1 so the leading "/" gives no empty prefix, and folders already there are
// kept.
void MakeFolder(const std::string& path) {
  for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string_view folder = std::string_view(path).substr(0, end);
    if (folder.empty()) break;
    if (folder.back() != '/') {  // "a//b" holds no folder between the delimiters
      detail::Found found = TheTable().Find(folder);
      if (found.entry && !found.entry->folder) throw std::invalid_argument("a file is in the way of " + path);
      if (!found.entry) TheTable().Add(folder, true);
    }
    if (end == std::string::npos) break;
  }
}

// A file is put only where its folder exists and no folder stands. An existing file's bytes are
// replaced inside its entry, which open handles share.
void PutFile(const std::string& path, std::string_view bytes) {
  detail::Found found = TheTable().Find(path);
  if (!found.folder_found || path.ends_with('/') || (found.entry && found.entry->folder))
    throw std::invalid_argument("no file can be put at " + path);
  if (!found.entry) found.entry = TheTable().Add(path, false);
  found.entry->bytes.assign(bytes);
}

std::optional<std::string> GetFile(const std::string& path) {
  detail::Found found = TheTable().Find(path);
  if (!found.entry || found.entry->folder) return std::nullopt;
  return found.entry->bytes;
}

// Only files directly inside are taken. For "/a" the prefix "/a/" takes "/a/x" but not "/a/b/y" or
// any folder, and each file is keyed by its name after the prefix.
std::map<std::string, std::string> FilesIn(const std::string& folder) {
  const std::string prefix = folder.ends_with('/') ? folder : folder + '/';
  std::map<std::string, std::string> files;
  const auto& entries = TheTable().entries();
  for (auto it = entries.lower_bound(prefix); it != entries.end() && it->first.starts_with(prefix); ++it) {
    const std::string_view name = std::string_view(it->first).substr(prefix.size());
    if (!it->second->folder && name.find('/') == std::string_view::npos) files.emplace(name, it->second->bytes);
  }
  return files;
}

std::size_t OpenFileCount() { return TheTable().OpenCount(); }

void PutStandardInput(std::string_view bytes) { TheTable().standard_input().assign(bytes); }

// The first call opens standard output's saver; when it cannot be had, the text is empty.
std::string GetStandardOutput() {
  const detail::OpenFile* out = TheTable().Get(TheTable().StandardOutput());
  return out ? out->entry->bytes : std::string();
}

}  // namespace krel::memfs
