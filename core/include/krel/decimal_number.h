// Whole decimal numbers as every command and the window read them: the
// digits 0 to 9 and nothing else, no sign, no blanks, and any number of
// leading zeros.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "krel/frame_number.h"

namespace krel {

// Whether text is one or more digits.
constexpr bool IsDigits(std::string_view text) noexcept {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return !text.empty();
}

// The value of text when it is one or more digits and the value is at most
// highest; nothing when it is empty, holds another byte, or is larger.
constexpr std::optional<std::uint64_t> ParseDigits(std::string_view text, std::uint64_t highest) noexcept {
  if (text.empty()) return std::nullopt;
  std::size_t first = 0;
  while (first + 1 < text.size() && text[first] == '0') ++first;
  text.remove_prefix(first);
  if (text.size() > 20) return std::nullopt;
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(text[i] - '0');
    // Nineteen digits stay below 2^64: only a twentieth can pass it.
    if (i == 19 && value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  if (value > highest) return std::nullopt;
  return value;
}

// The run of digits at the start of text, as the fields of a time are
// read: its value and its length, when it has at least one digit and the
// value is at most highest; nothing otherwise.
struct DigitRun {
  std::uint64_t value = 0;
  std::size_t length = 0;
};
constexpr std::optional<DigitRun> LeadingDigits(std::string_view text, std::uint64_t highest) noexcept {
  std::size_t length = 0;
  while (length < text.size() && text[length] >= '0' && text[length] <= '9') ++length;
  const std::optional<std::uint64_t> value = ParseDigits(text.substr(0, length), highest);
  if (!value) return std::nullopt;
  return DigitRun{*value, length};
}

// A frame group's number: its digits' value up to kMaxFrameNumber.
constexpr std::optional<std::int32_t> ParseFrameNumber(std::string_view digits) noexcept {
  const std::optional<std::uint64_t> value = ParseDigits(digits, static_cast<std::uint64_t>(kMaxFrameNumber));
  if (!value) return std::nullopt;
  return static_cast<std::int32_t>(*value);
}

}  // namespace krel
