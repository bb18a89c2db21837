// Lines held for a second reading, where the original is a stream whose
// bytes come once: kept as a line list beside the new file, so that holding
// them costs page cache (a scratch file) rather than memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "krel/line_list.h"

namespace krel::detail {

class HeldLines {
 public:
  explicit HeldLines(std::string_view scratch_folder) : list_(scratch_folder) {}

  void Append(std::string_view line) { list_.Append(line); }

  // Reading the lines back, in order, once the last one is appended.
  bool AtEnd() const noexcept { return begin_ == end_ && read_ == list_.Size(); }
  // The next line; the view stays valid until the next call. Throws
  // EWriteError when the scratch file does not give back what it took.
  std::string_view ReadLine();

 private:
  void Refill();

  LineList list_;
  // The text read back: the unread part runs from begin_ to end_.
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::uint64_t read_ = 0;  // bytes of the list's text read back so far
};

}  // namespace krel::detail
