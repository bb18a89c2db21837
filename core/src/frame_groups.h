// The two frame groups of a well-formed line, as the timing commands and the
// file information read them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace krel::detail {

struct FrameGroups {
  // False for the two shapes without a closing brace, {D1}{D2 and {D: their
  // numbers are never adjusted and the line is written as it stands.
  bool closed = false;
  std::string_view start, end;  // the digits of {D1}{D2}T
  std::string_view rest;        // T
};

// For a line that keeps the line rule.
FrameGroups ReadFrameGroups(std::string_view line) noexcept;

// Both values of the ordinary line {D1}{D2}T whose groups hold at most
// eight digits, each read as one 8-byte word without a branch per digit,
// and T; -1 for an empty group. False for every other line, and where the
// line ends within 9 bytes of a group's start. Such a line splits as every
// other reading of the groups splits it.
bool ReadOrdinaryFrames(std::string_view line, std::int32_t& start, std::int32_t& end,
                        std::string_view& rest) noexcept;

}  // namespace krel::detail
