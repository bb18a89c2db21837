// The info command: what a subtitle file holds, read without writing anything.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "krel/frame_mapping.h"
#include "krel/frame_rate.h"
#include "krel/line_reader.h"
#include "krel/outcome.h"

namespace krel {

// Subtitle lines are the well-formed lines other than the frame-rate line;
// their frames count where the timing commands could adjust them.
struct FileInfo {
  std::int64_t lines = 0;      // every line, as the error report numbers them
  std::int64_t malformed = 0;  // lines that break the line rule
  bool utf8_mark = false;
  std::optional<std::string> frame_rate_line;  // its rate as it stands
  std::optional<Rate> rate;                    // --fps, else the frame-rate line's when it can be used
  std::optional<std::int32_t> first_start, last_start;  // of the first and last subtitle lines, in file order
  std::optional<std::int32_t> last_frame;  // the highest start or end frame of any subtitle line
  std::int64_t overlaps = 0;      // lines that start before the previous subtitle line ends
  std::int64_t out_of_order = 0;  // lines that start before the previous subtitle line starts
  std::int64_t longest_line = 0;  // its number, 0 for a file without lines; the first of equals
  std::int64_t longest_bytes = 0;
  std::optional<LineReader::CtrlZEnd> ctrl_z;  // the Ctrl-Z that ended the input, if one did

  // The time of last_frame at rate, in milliseconds rounded half up: exact
  // for every frame and rate, up to about 4.6 * 10^21.
  std::optional<WideInt> DurationMs() const noexcept;
};

// Overlaps and lines out of order, told line by line over the subtitle lines
// with a start frame that can be read, in file order: the one rule of info,
// its lists, convert and the timing window.
class LineOrder {
 public:
  struct Marks {
    bool overlaps = false;      // starts before the previous such line ends
    bool out_of_order = false;  // starts before the previous such line starts
  };
  Marks Next(std::int64_t start, std::optional<std::int64_t> end) noexcept {
    Marks marks;
    if (last_start_) {
      marks.out_of_order = start < *last_start_;
      marks.overlaps = previous_end_ && start < *previous_end_;
    }
    last_start_ = start;
    previous_end_ = end;
    return marks;
  }

 private:
  std::optional<std::int64_t> last_start_, previous_end_;
};

// Reads the file ("-": standard input); rate is --fps, or nothing to use the
// frame-rate line's. Throws the file failures.
FileInfo ReadFileInfo(const std::string& path, std::optional<Rate> rate);

// The command: the report of ReadFileInfo as InfoText, or as InfoJson when
// json is set. Refused when the path is empty; throws the file failures.
Outcome DescribeFile(const std::string& path, std::optional<Rate> rate, bool json);

// The report of info, lines separated by LF:
//   lines: %d
//   malformed lines: %d
//   frame-rate line: %s | none
//   byte-order mark: UTF-8 | none
//   first start frame: %d | none
//   last start frame: %d | none
//   duration: h:mm:ss.mmm at %s fps | unknown (no frame rate) | none
//   overlaps: %d
//   out of order: %d
//   longest line: line %d, %d bytes | none
//   ctrl-z: CtrlZNote | none
std::string InfoText(const FileInfo& info);
// The same as one JSON object on one line, its keys in this order:
// lines, malformed_lines, frame_rate_line (string or null), utf8_mark (bool),
// first_start_frame, last_start_frame, last_frame (number or null),
// frame_rate (string such as "24000/1001", or null), duration (string
// "h:mm:ss.mmm", or null), duration_ms (number or null), overlaps,
// out_of_order, longest_line (number or null), longest_line_bytes,
// ctrl_z_byte and bytes_after_ctrl_z (numbers or null).
std::string InfoJson(const FileInfo& info);

}  // namespace krel
