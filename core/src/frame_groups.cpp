// Reading the frame groups of a well-formed line.
#include "frame_groups.h"

namespace krel::detail {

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

}  // namespace krel::detail
