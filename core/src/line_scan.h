// The line reader's block scan: one pass over a block just read finds its
// line ends, drops the CRs that no LF follows and cuts the block at the
// Ctrl-Z that ends the input.
#pragma once

#include <cstddef>
#include <cstdint>

namespace krel::detail {

// Bytes that must be writable past the end of a scanned block: the scan
// marks the byte after it, so that its 64-byte loads need no bounds.
inline constexpr std::size_t kScanPadding = 1;

// Entries that must be writable past the count of line ends a block can have.
inline constexpr std::size_t kLineEndSlack = 8;

struct BlockScan {
  std::size_t size;    // bytes kept, in place at the front of the block
  std::size_t lines;   // line ends written: indices of the LFs among the bytes kept
  bool at_line_start;  // the last byte looked at was an LF (or none was looked at)
  bool stopped;        // a Ctrl-Z ended the input within the block
  std::size_t stop;    // when stopped: the Ctrl-Z's index in the block as read
};

// Scans block[0..size), whose first byte lies at file offset offset;
// at_line_start tells whether the byte before it ended a line (or it is the
// file's first). In place, it drops every CR that is not followed by an LF
// within the block (a CR at the block's end is dropped too: an LF after it
// would end the line, and the CR with it), and cuts the block at the first
// Ctrl-Z that begins a line or a 128-byte piece of the file. line_ends needs
// room for size + kLineEndSlack entries; size must be below 4 GiB.
BlockScan ScanBlock(char* block, std::size_t size, std::uint64_t offset, bool at_line_start,
                    std::uint32_t* line_ends) noexcept;

}  // namespace krel::detail
