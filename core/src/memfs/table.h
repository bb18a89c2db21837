// The table behind the in-memory files: the entries by path and the open
// files by handle.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "krel/platform.h"

namespace krel::memfs::detail {

struct Entry {
  bool folder = false;
  std::string bytes;
  int readers = 0;      // open for reading
  bool saving = false;  // open for saving, which shares with nobody
  bool stream = false;  // standard input: its bytes come once
};

struct OpenFile {
  std::shared_ptr<Entry> entry;  // null for a free slot
  std::size_t position = 0;      // of the next read
  bool saving = false;
  // A save's: where its entry goes when it is finished, and the entry there
  // when it began, held as a save's until then.
  std::string place;
  std::shared_ptr<Entry> replaced;
};

// What a path names: its entry, or the system error code of its absence
// (2 for a missing file, 3 for a missing folder or a file used as a folder).
struct Found {
  std::shared_ptr<Entry> entry;
  int code = 0;
  bool folder_found = false;  // the folder the path names a place in is there
};

class Table {
 public:
  Table();

  void Clear();
  void Remove(std::string_view path);
  Found Find(std::string_view path) const;
  // The entry for a new file at path, whose folder Find has found.
  std::shared_ptr<Entry> Add(std::string_view path, bool folder);
  // Puts entry at path in place of what is there.
  void Replace(std::string_view path, std::shared_ptr<Entry> entry);
  const std::map<std::string, std::shared_ptr<Entry>, std::less<>>& entries() const noexcept { return entries_; }

  sys::Handle Open(std::shared_ptr<Entry> entry, bool saving);
  OpenFile* Get(sys::Handle file) noexcept;  // null for a handle that is not open
  void Release(sys::Handle file) noexcept;
  std::size_t OpenCount() const noexcept;

  std::string& standard_input() noexcept { return standard_input_; }
  // The saver that stands for standard output, opened at the first call and
  // never closed; -1 when it cannot be had.
  sys::Handle StandardOutput() noexcept;

 private:
  std::map<std::string, std::shared_ptr<Entry>, std::less<>> entries_;
  std::vector<OpenFile> open_;
  std::string standard_input_;
  sys::Handle standard_output_ = -1;  // by handle less kFirstHandle, the lowest free slot reused
};

Table& TheTable();

}  // namespace krel::memfs::detail
