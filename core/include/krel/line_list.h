// Line lists, held as the text that saving writes, and the saving of them.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "krel/platform.h"

namespace krel {

// An ordered list of lines, kept as one buffer holding each line followed by
// CR LF: appending costs no allocation of its own, and saving is one pass.
// The buffer grows without copying and takes no memory until first used.
class LineList {
 public:
  LineList() = default;
  ~LineList();
  LineList(LineList&& other) noexcept;
  LineList& operator=(LineList&& other) noexcept;
  LineList(const LineList&) = delete;
  LineList& operator=(const LineList&) = delete;

  // Makes room for bytes more bytes of text at once.
  void Reserve(std::size_t bytes);

  void Append(std::string_view line);
  // Appends one line made of the pieces, in order.
  void Append(std::initializer_list<std::string_view> pieces);

  // For writers of a line in place: a place for at most room bytes of the
  // line, then Commit with how many of them were written.
  char* BeginLine(std::size_t room);
  void CommitLine(std::size_t written);

  std::size_t Count() const noexcept { return count_; }
  bool Empty() const noexcept { return count_ == 0; }
  // The text that saving writes: every line followed by CR LF.
  std::string_view Text() const noexcept { return {memory_.data, size_}; }

 private:
  void Room(std::size_t bytes);
  sys::Region memory_;
  std::size_t size_ = 0;
  std::size_t count_ = 0;
};

// Creates the file at path, or empties it, and writes the list's text to it.
// Throws EFCreateError (nothing on disk changed) or EWriteError (the file
// keeps whatever part of the text the system stored).
void SaveLineList(const LineList& list, const std::string& path);

}  // namespace krel
