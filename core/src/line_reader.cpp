// The line reader.
#include "krel/line_reader.h"

#include <algorithm>
#include <cstring>

namespace krel {
namespace {

constexpr char kCtrlZ = '\x1A';
constexpr std::uint64_t kPiece = 128;  // the 128-byte pieces of the Ctrl-Z rule

}  // namespace

LineReader::LineReader(const std::string& path, std::size_t block_size)
    : file_(sys::OpenForReading(path)),
      block_size_(std::max<std::size_t>(block_size, 1)),
      file_size_(sys::FileSize(file_)),
      buffer_(new char[block_size_]),
      capacity_(block_size_) {}

LineReader::~LineReader() {
  if (!open_) return;
  try {
    Close();
  } catch (...) {  // on the way out of a failure, that failure is the one reported
  }
}

void LineReader::Close() {
  if (!open_) return;
  open_ = false;
  sys::CloseReader(file_);
}

bool LineReader::Fill() {
  if (end_of_file_) return false;
  if (capacity_ - end_ < block_size_) {
    // Roll the unread tail to the front; grow only for a line longer than the buffer.
    std::size_t tail = end_ - begin_;
    if (capacity_ - tail < block_size_) {
      std::size_t grown = std::max(capacity_ * 2, tail + block_size_);
      std::unique_ptr<char[]> bigger(new char[grown]);
      std::memcpy(bigger.get(), buffer_.get() + begin_, tail);
      buffer_ = std::move(bigger);
      capacity_ = grown;
    } else if (tail) {
      std::memmove(buffer_.get(), buffer_.get() + begin_, tail);
    }
    buffer_offset_ += begin_;
    scanned_ -= begin_;
    end_ = tail;
    begin_ = 0;
  }
  std::size_t got = sys::Read(file_, buffer_.get() + end_, block_size_);
  if (got == 0) {
    end_of_file_ = true;
    return false;
  }
  end_ += got;
  return true;
}

bool LineReader::AtEnd() {
  if (stopped_) return true;
  if (begin_ == end_ && !Fill()) return true;
  if (buffer_[begin_] == kCtrlZ) stopped_ = true;  // a Ctrl-Z at the start of a line
  return stopped_;
}

std::string_view LineReader::ReadLine() {
  if (AtEnd()) return {};
  for (;;) {
    char* data = buffer_.get();
    const char* lf = static_cast<const char*>(std::memchr(data + scanned_, '\n', end_ - scanned_));
    std::size_t limit = lf ? static_cast<std::size_t>(lf - data) : end_;
    // A Ctrl-Z that begins a 128-byte piece ends the line and the input.
    std::uint64_t from = buffer_offset_ + scanned_;
    for (std::uint64_t at = (from + kPiece - 1) / kPiece * kPiece; at < buffer_offset_ + limit; at += kPiece) {
      std::size_t i = static_cast<std::size_t>(at - buffer_offset_);
      if (data[i] == kCtrlZ) {
        stopped_ = true;
        return Finish(i, i);
      }
    }
    if (lf) return Finish(limit, limit + 1);
    scanned_ = end_;
    if (!Fill()) return Finish(end_, end_);
  }
}

// The line from begin_ to end with its carriage returns dropped (in place:
// those bytes are never looked at again); the next line starts at next.
std::string_view LineReader::Finish(std::size_t end, std::size_t next) {
  char* line = buffer_.get() + begin_;
  std::size_t size = end - begin_;
  begin_ = scanned_ = next;
  char* cr = static_cast<char*>(std::memchr(line, '\r', size));
  if (cr == nullptr) return {line, size};
  // Mostly the CR of a CR LF pair, the line's last byte.
  char* out = cr;
  for (const char* in = cr; in != line + size; ++in)
    if (*in != '\r') *out++ = *in;
  return {line, static_cast<std::size_t>(out - line)};
}

}  // namespace krel
