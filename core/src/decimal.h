// Decimal writing of integers, without the locale machinery of the C library.
#pragma once

#include <cstdint>
#include <string>

namespace krel::detail {

// Room for any int64 in decimal, sign included.
constexpr std::size_t kMaxDecimal = 20;

// Writes v in decimal at out ("-" for a negative value, no padding) and
// returns the end of what it wrote.
inline char* WriteDecimal(char* out, std::int64_t v) noexcept {
  std::uint64_t u = static_cast<std::uint64_t>(v);
  if (v < 0) {
    *out++ = '-';
    u = ~u + 1;  // the magnitude, also of the most negative value
  }
  char digits[kMaxDecimal];
  char* d = digits + kMaxDecimal;
  do {
    *--d = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  while (d != digits + kMaxDecimal) *out++ = *d++;
  return out;
}

inline std::string Decimal(std::int64_t v) {
  char text[kMaxDecimal];
  return {text, WriteDecimal(text, v)};
}

}  // namespace krel::detail
