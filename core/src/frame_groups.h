// The two frame groups of a well-formed line, as the timing commands and the
// file information read them.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "decimal.h"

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

// One frame group of at most eight digits from pos, read as one 8-byte word:
// its value (-1 when empty) and the index of the byte after its digits.
// False when the group is longer or the line ends within those 9 bytes.
inline bool ReadShortGroup(std::string_view line, std::size_t pos, std::int32_t& value,
                           std::size_t& after) noexcept {
  if constexpr (std::endian::native != std::endian::little) return false;
  if (line.size() < pos + 9) return false;
  std::uint64_t word;
  std::memcpy(&word, line.data() + pos, 8);
  std::uint64_t stops = NonDigits(word);
  unsigned digits = 8;
  if (stops != 0)
    digits = static_cast<unsigned>(std::countr_zero(stops)) / 8;
  else if (line[pos + 8] >= '0' && line[pos + 8] <= '9')
    return false;
  after = pos + digits;
  value = digits == 0 ? -1 : static_cast<std::int32_t>(LeadingDigitsValue(word, digits));
  return true;
}

// Both values of the ordinary line {D1}{D2}T whose groups hold at most
// eight digits, each read as one 8-byte word without a branch per digit,
// and T; -1 for an empty group. False for every other line, and where the
// line ends within 9 bytes of a group's start. Such a line splits as every
// other reading of the groups splits it.
// Inline: it is the first question asked of every line of generate and the
// timing commands.
inline bool ReadOrdinaryFrames(std::string_view line, std::int32_t& start, std::int32_t& end,
                               std::string_view& rest) noexcept {
  std::size_t first, second;
  if (!ReadShortGroup(line, 1, start, first)) return false;
  if (line.size() < first + 2 || line[first] != '}' || line[first + 1] != '{') return false;
  if (!ReadShortGroup(line, first + 2, end, second) || line[second] != '}') return false;
  rest = line.substr(second + 1);
  return true;
}

// The same for a line not yet judged by the line rule: such a line keeps
// it, so that the usual line is read once.
inline bool ReadOrdinaryLine(std::string_view line, std::int32_t& start, std::int32_t& end,
                             std::string_view& rest) noexcept {
  return ReadOrdinaryFrames(line, start, end, rest) && line[0] == '{';
}

}  // namespace krel::detail
