// The line reader.
#include "krel/line_reader.h"

#include <algorithm>
#include <cstring>

#include "krel/failures.h"
#include "krel/system_codes.h"
#include "line_scan.h"

namespace krel {
namespace {

// Line ends are kept as 32-bit indices within a block.
constexpr std::size_t kMaxBlockSize = std::size_t{1} << 30;

}  // namespace

LineReader::OpenFile::~OpenFile() {
  if (!open_) return;
  try {
    Close();
  } catch (...) {  // on the way out of a failure, that failure is the one reported
  }
}

void LineReader::OpenFile::Close() {
  if (!open_) return;
  open_ = false;
  sys::CloseReader(handle_);
}

// The file is owned by file_ from the moment it is open, so a failed
// allocation below still closes it.
LineReader::LineReader(const std::string& path, std::size_t block_size)
    : LineReader(sys::OpenForReading(path), block_size) {}

LineReader::LineReader(sys::Handle file, std::size_t block_size, std::string_view stream_name)
    : file_(file),
      block_size_(std::clamp<std::size_t>(block_size, 1, kMaxBlockSize)),
      file_size_(sys::FileSize(file_.handle())),
      buffer_(new char[block_size_ + detail::kScanPadding]),
      capacity_(block_size_),
      line_end_(new std::uint32_t[block_size_ + detail::kLineEndSlack]),
      stream_name_(stream_name) {}

// No line end is left in the last block scanned. A next line exists when
// bytes since the last line end are held, or a block still to be read has any.
bool LineReader::AtEndOfBlock() {
  while (at_line_start_) {
    if (!Fill()) return true;
    if (next_end_ != line_ends_) return false;
  }
  return false;
}

std::string_view LineReader::ReadLineAcrossBlocks() {
  if (AtEndOfBlock()) return {};
  for (;;) {
    if (next_end_ != line_ends_) return TakeLine(block_start_ + line_end_[next_end_++]);
    if (!Fill()) break;
  }
  // The input's last line, with no line end after it; the scan dropped its CRs.
  at_line_start_ = true;
  std::string_view line(buffer_.get() + begin_, end_ - begin_);
  begin_ = end_;
  return line;
}

std::size_t LineReader::Read(char* into, std::size_t size) {
  try {
    return sys::Read(file_.handle(), into, size);
  } catch (const EInOutError& failure) {
    if (stream_name_.empty()) throw;
    throw EInOutError(failure.code(), stream_name_);
  }
}

std::string_view LineReader::Peek(std::size_t size) {
  if (read_ != 0 || peek_used_ != 0) return {};  // lines have been read
  std::size_t held = peek_.size();
  if (held < size && !peek_ended_) {
    peek_.resize(size);
    while (held < size) {
      const std::size_t got = Read(peek_.data() + held, size - held);
      if (got == 0) {
        peek_ended_ = true;
        break;
      }
      held += got;
    }
    peek_.resize(held);
  }
  return std::string_view(peek_).substr(0, size);
}

// The bytes peeked come first, a block at a time, as if read then.
std::size_t LineReader::NextBytes() {
  if (peek_used_ < peek_.size()) {
    const std::size_t got = std::min(block_size_, peek_.size() - peek_used_);
    std::memcpy(buffer_.get() + end_, peek_.data() + peek_used_, got);
    peek_used_ += got;
    if (peek_used_ == peek_.size()) peek_ = std::string();
    return got;
  }
  if (peek_ended_) return 0;
  return Read(buffer_.get() + end_, block_size_);
}

// Every line that ends in the block just scanned, and the start of the one
// that goes on past it, against the limit.
void LineReader::CheckLineLengths() {
  std::size_t begin = begin_;
  for (std::size_t i = 0; i < line_ends_; ++i) {
    const std::size_t lf = block_start_ + line_end_[i];
    const std::size_t size = lf - begin - (lf != begin && buffer_[lf - 1] == '\r' ? 1 : 0);
    if (size > longest_) throw ELineTooLong(static_cast<std::int64_t>(lines_before_ + i + 1), longest_);
    begin = lf + 1;
  }
  lines_before_ += line_ends_;
  if (end_ - begin > longest_) throw ELineTooLong(static_cast<std::int64_t>(lines_before_ + 1), longest_);
}

bool LineReader::Fill() {
  if (input_ended_) return false;
  MakeRoom();
  const std::size_t got = NextBytes();
  if (got == 0) {
    input_ended_ = true;
    // Shorter than when it was opened: another program cut it while it was
    // read, and what was read is not the file. A size of 0 is one the
    // system could not tell; a file that grew is read to its real end.
    if (read_ < file_size_) throw EInOutError(code::kHandleEof);
    return false;
  }
  if (hashing_) hash_.Add(buffer_.get() + end_, got);  // before the scan drops any CR
  const detail::BlockScan scan =
      detail::ScanBlock(buffer_.get() + end_, got, read_, at_line_start_, line_end_.get());
  read_ += got;
  block_start_ = end_;
  end_ += scan.size;
  next_end_ = 0;
  line_ends_ = scan.lines;
  at_line_start_ = scan.at_line_start;
  input_ended_ = scan.stopped;
  if (scan.stopped) ctrl_z_ = read_ - got + scan.stop;
  if (longest_ != 0) CheckLineLengths();
  return true;
}

std::optional<LineReader::CtrlZEnd> LineReader::EndedAtCtrlZ() {
  if (!ctrl_z_) return std::nullopt;
  if (IsRegularFile()) {
    const std::uint64_t size = sys::FileSize(file_.handle());
    return CtrlZEnd{*ctrl_z_, size > *ctrl_z_ ? size - *ctrl_z_ - 1 : 0};
  }
  // Every line has been handed out: the whole buffer is free for counting.
  while (const std::size_t got = Read(buffer_.get(), capacity_)) read_ += got;
  return CtrlZEnd{*ctrl_z_, read_ - *ctrl_z_ - 1};
}

// Room for a block after the bytes held. Called only when every line end
// scanned has been handed out, so what is held is the start of one line;
// the buffer grows only for a line longer than itself.
void LineReader::MakeRoom() {
  if (capacity_ - end_ >= block_size_) return;
  const std::size_t tail = end_ - begin_;
  if (capacity_ - tail < block_size_) {
    const std::size_t grown = std::max(capacity_ * 2, tail + block_size_);
    std::unique_ptr<char[]> bigger(new char[grown + detail::kScanPadding]);
    std::memcpy(bigger.get(), buffer_.get() + begin_, tail);
    buffer_ = std::move(bigger);
    capacity_ = grown;
  } else if (tail != 0) {
    std::memmove(buffer_.get(), buffer_.get() + begin_, tail);
  }
  begin_ = 0;
  end_ = tail;
}

}  // namespace krel
