// Which lines a timing command changes: a range of line numbers, a range of
// start frames, or both. Lines outside it are written unchanged.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace krel {

// FIRST to LAST, both included.
struct NumberRange {
  std::int64_t first = 0;
  std::int64_t last = std::numeric_limits<std::int64_t>::max();
  bool Holds(std::int64_t n) const noexcept { return first <= n && n <= last; }
};

// "FIRST-LAST", "FIRST-", "-LAST" or a single "N", in decimal digits without
// a sign; a left-out end is lowest or highest. Nothing when the text is none
// of these, an end lies outside lowest..highest, or FIRST is above LAST.
std::optional<NumberRange> ParseNumberRange(std::string_view text, std::int64_t lowest,
                                            std::int64_t highest);

struct Selection {
  std::optional<NumberRange> lines;   // line numbers as the error report counts them
  std::optional<NumberRange> frames;  // start frames

  // Whether the line numbered number, whose start frame is start (nothing
  // when it cannot be read), is selected: a line must satisfy both ranges,
  // and a line without a readable start frame never lies in a frame range.
  bool Selects(std::int64_t number, std::optional<std::int32_t> start) const noexcept {
    if (lines && !lines->Holds(number)) return false;
    if (frames && (!start || !frames->Holds(*start))) return false;
    return true;
  }
  bool SelectsLine(std::int64_t number) const noexcept { return !lines || lines->Holds(number); }
};

}  // namespace krel
