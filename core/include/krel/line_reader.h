// The line reader: the original file, open for reading, cut into lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "krel/platform.h"

namespace krel {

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
  // Reads a file that is already open, such as standard input, and takes it over.
  LineReader(sys::Handle file, std::size_t block_size);
  ~LineReader();  // closes quietly when Close() was not called
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // True when no further line follows. Throws EInOutError when a read fails.
  bool AtEnd();

  // The next line, without its line end; empty at the end. The view stays
  // valid until the next call. Throws EInOutError when a read fails.
  std::string_view ReadLine();

  // Releases the file; throws EInOutError when the system cannot close it.
  void Close();

  // The size of the file when it was opened, for sizing what is built from it.
  std::uint64_t FileSize() const noexcept { return file_size_; }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  bool Fill();  // reads one more block; false at the end of the file
  void ScanNewBytes(std::size_t from);
  void FindLoneCr(std::size_t from);
  std::size_t FindLf() const noexcept;
  std::string_view ReadRestOfLine();
  std::string_view Finish(std::size_t end, std::size_t next);

  sys::Handle file_;
  bool open_ = true;
  std::size_t block_size_;
  std::uint64_t file_size_;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_;
  std::size_t begin_ = 0;          // start of the next line in the buffer
  std::size_t scanned_ = 0;        // how far the next line has been searched
  std::size_t end_ = 0;            // bytes held in the buffer
  std::uint64_t buffer_offset_ = 0;  // file offset of buffer_[0]
  // Found once per block rather than per line, as buffer indices or kNone:
  std::size_t stop_at_ = kNone;    // the first Ctrl-Z that begins a 128-byte piece
  std::size_t lone_cr_ = kNone;    // the first unread CR not followed by LF
  std::size_t cr_checked_ = 0;     // where the search for lone_cr_ goes on
  bool end_of_file_ = false;
  bool stopped_ = false;           // a Ctrl-Z ended the input
};

}  // namespace krel
