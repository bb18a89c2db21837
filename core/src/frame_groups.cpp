// Reading the frame groups of a well-formed line.
#include "frame_groups.h"

#include <bit>
#include <cstring>

#include "decimal.h"
#include "krel/frame_number.h"

namespace krel::detail {
namespace {

// One frame group of at most eight digits from pos, read as one 8-byte word:
// its value (-1 when empty) and the index of the byte after its digits.
// False when the group is longer or the line ends within those 9 bytes.
bool ReadShortGroup(std::string_view line, std::size_t pos, std::int32_t& value,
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

}  // namespace

FrameGroups ReadFrameGroups(std::string_view line) noexcept {
  FrameGroups groups;
  const std::size_t first = line.find('}', 1);
  // The line rule leaves only digits before the first "}", so a "{" right
  // after it opens the second group.
  if (first == std::string_view::npos || first + 1 >= line.size()) return groups;
  const std::size_t second = line.find('}', first + 2);
  if (second == std::string_view::npos) return groups;
  groups.closed = true;
  groups.start = line.substr(1, first - 1);
  groups.end = line.substr(first + 2, second - first - 2);
  groups.rest = line.substr(second + 1);
  return groups;
}

bool ReadOrdinaryFrames(std::string_view line, std::int32_t& start, std::int32_t& end,
                        std::string_view& rest) noexcept {
  std::size_t first, second;
  if (!ReadShortGroup(line, 1, start, first)) return false;
  if (line.size() < first + 2 || line[first] != '}' || line[first + 1] != '{') return false;
  if (!ReadShortGroup(line, first + 2, end, second) || line[second] != '}') return false;
  rest = line.substr(second + 1);
  return true;
}

}  // namespace krel::detail
