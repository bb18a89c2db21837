// The frame shift: the Generate command and the shifting of one line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "krel/line_list.h"
#include "krel/outcome.h"

namespace krel {

// "{%d}{%d}%s": a line that keeps the line rule with the offset added to both
// frame numbers in 32-bit two's-complement arithmetic (wrapping, never
// clamped). An empty frame group, or a number above 2147483647, counts as -1.
std::string ShiftLine(std::string_view line, std::int32_t offset);
// The same shifted line appended to a line list, built in place.
void AppendShiftedLine(LineList& output, std::string_view line, std::int32_t offset);

// Reads the original file, writes every well-formed line shifted by the
// offset, in order, to the new file, and reports the malformed ones in the
// error report beside it. Refused when a path is empty or the offset is 0;
// throws the file failures.
Outcome Generate(const std::string& original_path, const std::string& new_path,
                 std::int32_t offset);

}  // namespace krel
