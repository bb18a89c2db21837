// The line reader: the original file, open for reading, cut into lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "krel/byte_hash.h"
#include "krel/file_identity.h"
#include "krel/platform.h"

namespace krel {

// The longest line, its line end aside, that align (both files), convert,
// tidy and info --list read: a thousand times a long subtitle line, yet an
// endless one (/dev/zero) is refused before it holds more than about 2 MiB.
// check, generate and the timing commands take lines of any length.
inline constexpr std::size_t kLongestLine = std::size_t{1} << 20;

// As the original path: standard input; as the new path: standard output,
// with the report in the current folder.
inline constexpr std::string_view kStandardStream = "-";

// Told now and then how many bytes of a file have been read of its size;
// false stops the work before anything is written.
using ReadProgress = std::function<bool(std::uint64_t read, std::uint64_t size)>;

// Cuts a file into lines: LF or CR LF ends a line, every other CR is dropped,
// and a Ctrl-Z at the start of a line or at a file offset that is a multiple
// of 128 ends the input. Lines may be of any length and hold any other byte.
//
// The file is read in blocks through one reused buffer, which grows only for
// a line longer than itself. The file stays open, shared for reading only,
// until Close() or the destructor.
class LineReader {
 public:
  // 64 KiB: in bench/ reading lines through 16 KiB to 1 MiB blocks ran alike
  // and a plain read() was fastest at 64 to 256 KiB; the smaller buffer takes
  // fewer fresh pages, which is what a 1 MB run pays for.
  static constexpr std::size_t kDefaultBlockSize = std::size_t{64} << 10;

  // Opens the file; throws EInOutError when it cannot be opened for reading.
  explicit LineReader(const std::string& path, std::size_t block_size = kDefaultBlockSize);
  // Reads a file that is already open, such as standard input, and takes it
  // over. A failed read then names the file as stream_name when one is given
  // (a text that outlives the reader, such as "standard input").
  LineReader(sys::Handle file, std::size_t block_size, std::string_view stream_name = {});
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // True when no further line follows. Throws EInOutError when a read fails,
  // and with code 38 when the file ends before the size it had when opened.
  bool AtEnd() { return next_end_ == line_ends_ ? AtEndOfBlock() : false; }

  // The next line, without its line end; empty at the end. The view stays
  // valid until the next call. Throws EInOutError when a read fails.
  std::string_view ReadLine() {
    if (next_end_ != line_ends_) return TakeLine(block_start_ + line_end_[next_end_++]);
    return ReadLineAcrossBlocks();
  }

  // Refuses every line longer than longest bytes, its line end aside: AtEnd
  // and ReadLine then throw ELineTooLong naming it by its number, having held
  // no more than about longest bytes and a block. 0, as opened: lines of any
  // length. Set before the first line is read.
  void LimitLines(std::size_t longest) noexcept { longest_ = longest; }

  // Before the first line is read: the file's first size bytes as they
  // stand (CRs and a Ctrl-Z not yet looked at), fewer only when the input
  // ends first; held beside the buffer, they are then cut into lines as if
  // read then. The view is valid until the first line is read.
  std::string_view Peek(std::size_t size);

  // Releases the file; throws EInOutError when the system cannot close it.
  void Close() { file_.Close(); }

  // The size of the file when it was opened, for sizing what is built from it.
  std::uint64_t FileSize() const noexcept { return file_size_; }
  // The bytes read from the file so far, for telling the progress of a long reading.
  std::uint64_t BytesRead() const noexcept { return read_; }

  // Whether a second reader of the same path would read the same bytes again:
  // false for a pipe, FIFO, socket or device, whose bytes come once.
  bool IsRegularFile() const noexcept { return sys::IsRegularFile(file_.handle()); }

  // The open file's identity, as the system tells it.
  std::optional<sys::FileIdentity> Identity() const noexcept { return sys::IdentifyFile(file_.handle()); }
  // From the first read on, every byte read is hashed as it comes, for
  // telling later whether the file still holds what was read.
  void HashBytes() noexcept { hashing_ = true; }
  std::uint64_t BytesHash() const noexcept { return hash_.Value(); }

  // Once AtEnd() is true: where a Ctrl-Z ended the input, as the count of
  // bytes read before it, and how many bytes follow it unread; nothing when
  // the file itself ended. A stream is read to its end to count them, which
  // ends the view of the last line. Throws EInOutError when a read fails.
  struct CtrlZEnd {
    std::uint64_t at = 0;
    std::uint64_t after = 0;
  };
  std::optional<CtrlZEnd> EndedAtCtrlZ();

 private:
  // The open file, released on every way out of the reader, a constructor
  // that fails half way included.
  class OpenFile {
   public:
    explicit OpenFile(sys::Handle handle) noexcept : handle_(handle) {}
    ~OpenFile();  // closes quietly when Close() was not called
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    void Close();
    sys::Handle handle() const noexcept { return handle_; }

   private:
    sys::Handle handle_;
    bool open_ = true;
  };

  bool AtEndOfBlock();
  std::string_view ReadLineAcrossBlocks();
  bool Fill();  // reads and scans one more block; false when the input has ended
  std::size_t Read(char* into, std::size_t size);  // names the stream in a failure
  std::size_t NextBytes();  // the bytes Peek read first, then a block's read
  void CheckLineLengths();
  void MakeRoom();

  // The line from begin_ to the LF at index lf, without a CR before the LF.
  std::string_view TakeLine(std::size_t lf) noexcept {
    const char* line = buffer_.get() + begin_;
    std::size_t size = lf - begin_;
    begin_ = lf + 1;
    if (size != 0 && line[size - 1] == '\r') --size;
    return {line, size};
  }

  OpenFile file_;
  std::size_t block_size_;
  std::uint64_t file_size_;
  std::uint64_t read_ = 0;  // bytes read from the file so far
  // The bytes read and kept, CRs that no LF follows already dropped: the
  // unread ones run from begin_ to end_. Padded past capacity_ for the scan.
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  // The LFs of the last block scanned, as indices from block_start_.
  std::unique_ptr<std::uint32_t[]> line_end_;
  std::size_t block_start_ = 0;
  std::size_t next_end_ = 0;
  std::size_t line_ends_ = 0;
  bool at_line_start_ = true;  // no byte has been read since the last line end
  bool input_ended_ = false;   // at the end of the file, or a Ctrl-Z ended the input
  std::optional<std::uint64_t> ctrl_z_;  // the Ctrl-Z that ended it, as a count of bytes before it
  std::string_view stream_name_;
  std::size_t longest_ = 0;       // LimitLines; 0: none
  std::uint64_t lines_before_ = 0;  // the line ends of the blocks before the last, counted under a limit
  std::string peek_;              // the bytes Peek read
  std::size_t peek_used_ = 0;     // of them, those handed to the scan
  bool peek_ended_ = false;       // Peek met the end of the input
  bool hashing_ = false;
  ByteHash hash_;
};

}  // namespace krel
