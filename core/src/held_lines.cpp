// Held lines.
#include "held_lines.h"

#include <algorithm>
#include <cstring>

#include "krel/failures.h"

namespace krel::detail {
namespace {

// As the line reader's block: the text comes back in pieces of this size.
constexpr std::size_t kBlock = std::size_t{64} << 10;

}  // namespace

std::string_view HeldLines::ReadLine() {
  for (;;) {
    const char* from = buffer_.get() + begin_;
    // The list ends every line with CR LF, and a line read never holds an LF.
    if (const void* lf = end_ == begin_ ? nullptr : std::memchr(from, '\n', end_ - begin_)) {
      const auto size = static_cast<std::size_t>(static_cast<const char*>(lf) - from);
      begin_ += size + 1;
      return {from, size - 1};
    }
    Refill();
  }
}

// Keeps the start of the line not yet whole and reads more after it; the
// buffer grows only for a line longer than itself.
void HeldLines::Refill() {
  const std::size_t tail = end_ - begin_;
  if (tail == capacity_) {
    const std::size_t grown = std::max(kBlock, capacity_ * 2);
    std::unique_ptr<char[]> bigger(new char[grown]);
    if (tail != 0) std::memcpy(bigger.get(), buffer_.get() + begin_, tail);
    buffer_ = std::move(bigger);
    capacity_ = grown;
  } else if (begin_ != 0 && tail != 0) {
    std::memmove(buffer_.get(), buffer_.get() + begin_, tail);
  }
  begin_ = 0;
  end_ = tail;
  const std::size_t got = list_.ReadText(read_, buffer_.get() + end_, capacity_ - end_);
  if (got == 0) throw EWriteError();
  read_ += got;
  end_ += got;
}

}  // namespace krel::detail
