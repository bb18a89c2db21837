// info --list: the lines of a file that a user goes looking for, handed out
// one at a time so that a list of any length is never held.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "krel/frame_rate.h"

namespace krel {

// What info's counts count, line by line: malformed lines; lines that start
// before the previous subtitle line ends (overlaps) or starts (out of
// order); and the kLongestListed longest lines, longest first, equals in
// file order.
enum class ListKind { Malformed, Overlaps, OutOfOrder, Longest };

inline constexpr std::size_t kLongestListed = 10;
// How much of a line a list shows.
inline constexpr std::size_t kListedBytes = 40;

// "malformed", "overlaps", "out-of-order" or "longest".
std::optional<ListKind> ParseListKind(std::string_view text) noexcept;
const char* ListKindName(ListKind kind) noexcept;

struct ListedLine {
  std::int64_t number = 0;
  std::optional<std::int32_t> start, end;  // when the line's groups can be read
  std::optional<Rate> rate;  // --fps, else the frame-rate line's
  std::string_view head;     // the line from its start, at least kListedBytes of it; valid during the call
  std::int64_t bytes = 0;    // the whole line's length
};

// Reads the file ("-": standard input) and hands each listed line to take,
// in file order (the longest ones at the end). Throws the file failures.
void ListLines(const std::string& path, std::optional<Rate> rate, ListKind kind,
               const std::function<void(const ListedLine&)>& take);

// info --list, a line each:
//   line %d[ (%d bytes)][, frames %d-%d][, h:mm:ss.mmm-h:mm:ss.mmm]: FIRST BYTES[...]
// the length for the longest lines, the frames where the groups can be read
// ('?' for one that cannot), the times where the rate is known; the first
// kListedBytes bytes (never part of a UTF-8 character), control bytes as \xNN.
std::string ListedLineText(ListKind kind, const ListedLine& line);
// The same as a JSON object: line, start_frame, end_frame, start, end,
// start_ms, end_ms (null where unknown), bytes, text (the first bytes), cut.
std::string ListedLineJson(const ListedLine& line);

}  // namespace krel
