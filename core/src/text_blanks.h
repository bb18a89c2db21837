// Blanks and letter case as the subtitle formats treat them: only spaces and
// tabs are blanks, and only ASCII letters have a case.
#pragma once

#include <cstddef>
#include <string_view>

namespace krel::detail {

constexpr bool IsBlank(char c) noexcept { return c == ' ' || c == '\t'; }
constexpr bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// True for a line of nothing but blanks, the empty line included.
constexpr bool IsBlankLine(std::string_view line) noexcept {
  for (char c : line)
    if (!IsBlank(c)) return false;
  return true;
}

constexpr std::string_view TrimBlanks(std::string_view text) noexcept {
  std::size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

constexpr char LowerAscii(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// prefix is given in lower case.
constexpr bool StartsWithNoCase(std::string_view text, std::string_view prefix) noexcept {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (LowerAscii(text[i]) != prefix[i]) return false;
  return true;
}

constexpr bool EqualsNoCase(std::string_view text, std::string_view lower) noexcept {
  return text.size() == lower.size() && StartsWithNoCase(text, lower);
}

}  // namespace krel::detail
