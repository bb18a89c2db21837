// Line lists, held as the text that saving writes, and the saving of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "krel/platform.h"

namespace krel {

// An ordered list of lines, kept as the text that saving writes: each line
// followed by CR LF. Appending costs no allocation of its own.
//
// A list made for a folder keeps only its newest text in a small buffer and
// moves the rest, a buffer at a time, into a scratch file in that folder, so
// that a list of any size costs page cache rather than fresh memory; saving
// it to a file that does not exist yet makes the scratch file that file,
// and to any other copies inside the system. Where no scratch file can be made, and for a
// list made without a folder, the whole text stays in a buffer that grows
// without copying as lines come.
class LineList {
 public:
  LineList() = default;
  // A list that will be saved into folder (empty: the current folder).
  explicit LineList(std::string_view scratch_folder);
  ~LineList();
  LineList(LineList&& other) noexcept;
  LineList& operator=(LineList&& other) noexcept;
  LineList(const LineList&) = delete;
  LineList& operator=(const LineList&) = delete;

  void Append(std::string_view line);
  // Appends one line made of the pieces, in order.
  void Append(std::initializer_list<std::string_view> pieces) { Append(pieces.begin(), pieces.size()); }
  void Append(const std::string_view* pieces, std::size_t count);

  // For writers of a line in place: a place for at most room bytes of the
  // line, then Commit with how many of them were written. Inline, since
  // generate and the timing commands write nearly every line this way.
  char* BeginLine(std::size_t room) {
    if (memory_.capacity - size_ < room + 2) Room(room + 2);
    return memory_.data + size_;
  }
  void CommitLine(std::size_t written) noexcept {
    char* end = memory_.data + size_ + written;
    end[0] = '\r';
    end[1] = '\n';
    size_ += written + 2;
    ++count_;
  }

  std::size_t Count() const noexcept { return count_; }
  bool Empty() const noexcept { return count_ == 0; }
  // The size of the text that saving writes.
  std::uint64_t Size() const noexcept { return spilled_ + size_; }
  // The text that saving writes, every line followed by CR LF, for a list
  // that holds all of it in memory (one made without a folder).
  std::string_view Text() const noexcept { return {memory_.data, size_}; }
  // Copies up to size bytes of that text from offset, from the scratch file
  // or from memory; how many it copied, 0 at the end or when the scratch
  // file cannot be read.
  std::size_t ReadText(std::uint64_t offset, char* buffer, std::size_t size) const noexcept;

 private:
  friend bool WriteLineList(const LineList& list, sys::Handle file, std::string_view head);
  friend void SaveLineList(const LineList& list, const std::string& path, std::string_view head);
  void Room(std::size_t bytes);
  void Grow(std::size_t bytes);
  void Spill();
  void KeepInMemory();

  sys::Region memory_;
  std::size_t size_ = 0;     // text held in memory_
  std::size_t count_ = 0;
  std::string folder_;       // of the scratch file
  bool spills_ = false;      // moves full buffers to the scratch file
  sys::Handle scratch_ = sys::kNoScratch;
  std::uint64_t spilled_ = 0;  // text in the scratch file, before memory_'s
};

// Writes head, then the list's text, to a file open for saving (such as
// standard output); false when the system stored less. The text of a scratch
// file is dropped as it is copied, so that the disk never holds it twice: a
// list that spilled is written once.
bool WriteLineList(const LineList& list, sys::Handle file, std::string_view head = {});

// Saves head and the list's text as the file at path, which it replaces
// whole only once all of it is stored (sys::FinishSaving). Throws
// EFCreateError or EWriteError; either way path keeps what it held.
void SaveLineList(const LineList& list, const std::string& path, std::string_view head = {});

}  // namespace krel
