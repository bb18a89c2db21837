// The line rule.
#include "krel/line_rule.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "decimal.h"

namespace krel {
namespace {

constexpr bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// Scans a frame group's digits from pos byte by byte: the index of its
// closing brace, the size of s when the digits run to the end, or npos for
// any other byte.
std::size_t GroupEndBytewise(std::string_view s, std::size_t pos) noexcept {
  for (; pos < s.size(); ++pos) {
    if (s[pos] == '}') return pos;
    if (!IsDigit(s[pos])) return std::string_view::npos;
  }
  return s.size();
}

// The same answer; a group that ends within the 8 bytes from pos, as nearly
// every one does, is judged from one word, without a branch per digit.
std::size_t GroupEnd(std::string_view s, std::size_t pos) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    if (pos + 8 <= s.size()) {
      std::uint64_t word;
      std::memcpy(&word, s.data() + pos, 8);
      if (std::uint64_t stops = detail::NonDigits(word)) {
        pos += static_cast<std::size_t>(std::countr_zero(stops)) / 8;  // the first non-digit
        return s[pos] == '}' ? pos : std::string_view::npos;
      }
    }
  }
  return GroupEndBytewise(s, pos);
}

}  // namespace

bool IsValidLine(std::string_view line) noexcept {
  if (line.size() < 5 || line[0] != '{') return false;
  std::size_t first = GroupEnd(line, 1);
  if (first == std::string_view::npos) return false;
  // A first group that runs to the end leaves the whole line as the remainder,
  // whose leading "{" then opens the second group.
  std::string_view rest = first == line.size() ? line : line.substr(first + 1);
  if (rest.empty() || rest[0] != '{') return false;
  return GroupEnd(rest, 1) != std::string_view::npos;
}

}  // namespace krel
