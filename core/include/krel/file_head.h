// What the timing commands recognise at the start of a file: a UTF-8
// byte-order mark and the frame-rate line such as {1}{1}23.976.
#pragma once

#include <optional>
#include <string_view>

#include "krel/frame_rate.h"

namespace krel {

inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// The mark at the start of the file's first line, taken off it; empty when
// the line has none.
std::string_view TakeUtf8Mark(std::string_view& first_line) noexcept;

// A first line (after a mark) of the shape {1}{1}R or {0}{0}R, where R has
// the shape of a rate (a number, a decimal or a ratio) and may be followed by
// blanks. It is the frame-rate line whether or not R can be used: a rate of
// too many digits states the file's rate all the same.
struct FrameRateLine {
  std::string_view frames;  // "{1}{1}" or "{0}{0}", as it stands
  std::string_view text;    // R as it stands
  std::string_view blanks;  // the spaces and tabs after R, kept as they are
  RateReading rate;
};
std::optional<FrameRateLine> ReadFrameRateLine(std::string_view line);

// What the first line says of the whole file: the mark, taken off the line,
// and the frame-rate line that the rest of it may be. The one reading of
// line 1 for every command that knows the mark and the frame-rate line; its
// views are into the line.
struct FileHead {
  std::string_view mark;
  std::optional<FrameRateLine> rate_line;
};
FileHead TakeFileHead(std::string_view& first_line);

}  // namespace krel
