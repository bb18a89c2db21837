// The small pieces that Krel's texts are made of: a clock, a number or a
// word for none, a control byte escaped.
#pragma once

#include <optional>
#include <string>

#include "decimal.h"
#include "krel/frame_mapping.h"

namespace krel::detail {

// h:mm:ss.mmm, the hours as many digits as they take.
inline std::string Clock(WideInt ms) {
  auto two = [](WideInt v) {
    return std::string(1, static_cast<char>('0' + static_cast<int>(v / 10))) + static_cast<char>('0' + static_cast<int>(v % 10));
  };
  std::string millis = detail::Decimal(static_cast<std::int64_t>(1000 + ms % 1000)).substr(1);
  return detail::Decimal128(ms / 3600000) + ":" + two(ms / 60000 % 60) + ":" + two(ms / 1000 % 60) + "." + millis;
}

template <class T>
std::string OrNone(const std::optional<T>& value, const char* none) {
  return value ? detail::Decimal(*value) : std::string(none);
}

inline bool IsControlByte(unsigned char byte) noexcept { return byte < 0x20 || byte == 0x7F; }

// A byte's two hexadecimal digits, after the escape that goes before them.
inline void AppendHexEscape(std::string& text, const char* escape, unsigned char byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  text += escape;
  text += kHex[byte >> 4];
  text += kHex[byte & 15];
}

}  // namespace krel::detail
