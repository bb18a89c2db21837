// The line reader.
#include "krel/line_reader.h"

#include <algorithm>
#include <cstring>

namespace krel {
namespace {

constexpr char kCtrlZ = '\x1A';
constexpr std::uint64_t kPiece = 128;  // the 128-byte pieces of the Ctrl-Z rule

// 256 bytes ran fastest of 64, 256 and 1024 on a 100 MB check.
constexpr std::size_t kChunk = 256;

// Whether a CR in chunk[0..kChunk) is followed by a byte other than LF; reads
// one byte past the chunk. A fixed count and no branch per byte, so that the
// compiler turns it into vector code, at -O2 too.
bool ChunkHasLoneCr(const char* chunk) noexcept {
  unsigned char lone = 0;
  for (std::size_t j = 0; j < kChunk; ++j)
    lone |= static_cast<unsigned char>((chunk[j] == '\r') & (chunk[j + 1] != '\n'));
  return lone != 0;
}

}  // namespace

LineReader::LineReader(const std::string& path, std::size_t block_size)
    : file_(sys::OpenForReading(path)),
      block_size_(std::max<std::size_t>(block_size, 1)),
      file_size_(sys::FileSize(file_)),
      buffer_(new char[block_size_]),
      capacity_(block_size_) {}

LineReader::LineReader(sys::Handle file, std::size_t block_size)
    : file_(file),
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
    if (stop_at_ != kNone) stop_at_ -= begin_;
    if (lone_cr_ != kNone) lone_cr_ -= begin_;
    cr_checked_ = cr_checked_ > begin_ ? cr_checked_ - begin_ : 0;
    end_ = tail;
    begin_ = 0;
  }
  std::size_t got = sys::Read(file_, buffer_.get() + end_, block_size_);
  if (got == 0) {
    end_of_file_ = true;
    // Nothing follows a CR at the very end, so it is a lone one.
    if (lone_cr_ == kNone && end_ > begin_ && buffer_[end_ - 1] == '\r') lone_cr_ = end_ - 1;
    return false;
  }
  std::size_t from = end_;
  end_ += got;
  ScanNewBytes(from);
  return true;
}

// Looks at the bytes from index from on for what ends the input and for
// CRs that are not part of a CR LF, so that the common line needs neither.
void LineReader::ScanNewBytes(std::size_t from) {
  if (stop_at_ == kNone) {
    for (std::uint64_t at = (buffer_offset_ + from + kPiece - 1) / kPiece * kPiece;
         at < buffer_offset_ + end_; at += kPiece) {
      std::size_t i = static_cast<std::size_t>(at - buffer_offset_);
      if (buffer_[i] == kCtrlZ) {
        stop_at_ = i;
        break;
      }
    }
  }
  if (lone_cr_ == kNone) FindLoneCr(cr_checked_);
}

// Finds the first CR from index from on that is not followed by LF. The last
// byte held waits for the byte after it.
void LineReader::FindLoneCr(std::size_t from) {
  const char* data = buffer_.get();
  const std::size_t to = end_ == 0 ? 0 : end_ - 1;
  // Chunks first; only a chunk that holds a lone CR is searched byte by byte.
  std::size_t i = from;
  while (i + kChunk <= to && !ChunkHasLoneCr(data + i)) i += kChunk;
  for (; i < to; ++i) {
    if (data[i] == '\r' && data[i + 1] != '\n') {
      lone_cr_ = i;
      cr_checked_ = i + 1;
      return;
    }
  }
  cr_checked_ = std::max(from, to);
}

bool LineReader::AtEnd() {
  if (stopped_) return true;
  if (begin_ == end_ && !Fill()) return true;
  if (buffer_[begin_] == kCtrlZ) stopped_ = true;  // a Ctrl-Z at the start of a line
  return stopped_;
}

std::string_view LineReader::ReadLine() {
  if (AtEnd()) return {};
  if (std::size_t lf = FindLf(); lf != kNone) return Finish(lf, lf + 1);
  return ReadRestOfLine();
}

// A line that does not end within the buffer: it ends at a Ctrl-Z, or goes on
// in the blocks still to be read. Apart, so that the common line above does
// not pay for the registers this one needs.
std::string_view LineReader::ReadRestOfLine() {
  for (;;) {
    if (stop_at_ != kNone) {
      stopped_ = true;
      return Finish(stop_at_, stop_at_);
    }
    scanned_ = end_;
    if (!Fill()) return Finish(end_, end_);
    if (std::size_t lf = FindLf(); lf != kNone) return Finish(lf, lf + 1);
  }
}

// The index of the next LF in the buffer, or kNone. A Ctrl-Z that begins a
// 128-byte piece ends the line and the input, so the search stops there.
std::size_t LineReader::FindLf() const noexcept {
  const char* data = buffer_.get();
  std::size_t until = std::min(end_, stop_at_);
  const void* lf = std::memchr(data + scanned_, '\n', until - scanned_);
  return lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) : kNone;
}

// The line from begin_ to end with its carriage returns dropped; the next
// line starts at next.
std::string_view LineReader::Finish(std::size_t end, std::size_t next) {
  char* line = buffer_.get() + begin_;
  std::size_t size = end - begin_;
  begin_ = scanned_ = next;
  if (lone_cr_ >= end) {  // no CR but the one of a CR LF, the line's last byte
    if (size != 0 && line[size - 1] == '\r') --size;
    return {line, size};
  }
  // Dropped in place: those bytes are never looked at again.
  char* out = line;
  for (const char* in = line; in != line + size; ++in)
    if (*in != '\r') *out++ = *in;
  lone_cr_ = kNone;
  FindLoneCr(next);
  return {line, static_cast<std::size_t>(out - line)};
}

}  // namespace krel
