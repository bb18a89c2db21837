// Line lists and their saving.
#include "krel/line_list.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "krel/failures.h"

namespace krel {

LineList::~LineList() { sys::ReleaseMemory(memory_); }

LineList::LineList(LineList&& other) noexcept
    : memory_(std::exchange(other.memory_, {})),
      size_(std::exchange(other.size_, 0)),
      count_(std::exchange(other.count_, 0)) {}

LineList& LineList::operator=(LineList&& other) noexcept {
  if (this != &other) {
    sys::ReleaseMemory(memory_);
    memory_ = std::exchange(other.memory_, {});
    size_ = std::exchange(other.size_, 0);
    count_ = std::exchange(other.count_, 0);
  }
  return *this;
}

void LineList::Reserve(std::size_t bytes) {
  if (memory_.capacity - size_ < bytes) memory_ = sys::GrowMemory(memory_, size_ + bytes);
}

void LineList::Room(std::size_t bytes) {
  if (memory_.capacity - size_ >= bytes) return;
  // Address space is cheap and growing moves no bytes, so grow generously.
  std::size_t want = std::max(size_ + bytes, memory_.capacity * 2);
  memory_ = sys::GrowMemory(memory_, std::max<std::size_t>(want, 64 << 10));
}

void LineList::Append(std::string_view line) { Append({line}); }

void LineList::Append(std::initializer_list<std::string_view> pieces) {
  std::size_t total = 2;
  for (std::string_view piece : pieces) total += piece.size();
  Room(total);
  char* out = memory_.data + size_;
  for (std::string_view piece : pieces) {
    if (!piece.empty()) std::memcpy(out, piece.data(), piece.size());
    out += piece.size();
  }
  *out++ = '\r';
  *out++ = '\n';
  size_ += total;
  ++count_;
}

char* LineList::BeginLine(std::size_t room) {
  Room(room + 2);
  return memory_.data + size_;
}

void LineList::CommitLine(std::size_t written) {
  char* end = memory_.data + size_ + written;
  end[0] = '\r';
  end[1] = '\n';
  size_ += written + 2;
  ++count_;
}

void SaveLineList(const LineList& list, const std::string& path) {
  sys::Handle file = sys::CreateForSaving(path);
  std::string_view text = list.Text();
  // One write may store only part of a big text; go on while the system makes progress.
  while (!text.empty()) {
    std::size_t stored = sys::Write(file, text.data(), text.size());
    if (stored == 0) {
      sys::CloseSaved(file);
      throw EWriteError();
    }
    text.remove_prefix(stored);
  }
  sys::CloseSaved(file);
}

}  // namespace krel
