// Decimal digits read and written without the locale machinery of the C library.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

namespace krel::detail {

// The high bit of each byte of an 8-byte word that is not '0' to '9'. Every
// per-byte sum stays below 0x100, so no carry crosses into the next byte.
constexpr std::uint64_t NonDigits(std::uint64_t word) noexcept {
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  std::uint64_t low = word & ~kHighBits;
  std::uint64_t above_nine = low + 0x4646464646464646u;  // high bit set past '9'
  std::uint64_t from_zero = low + 0x5050505050505050u;   // high bit set from '0'
  return (above_nine | ~from_zero | word) & kHighBits;
}

// The value of the first count (1 to 8) bytes of a little-endian word, all
// digits, in three multiplications instead of a loop with a branch per digit.
constexpr std::uint32_t LeadingDigitsValue(std::uint64_t word, unsigned count) noexcept {
  // The shift drops the bytes after the digits and puts zeros in front,
  // which count as leading zeros.
  std::uint64_t v = word << (64 - 8 * count);
  v = (v & 0x0F0F0F0F0F0F0F0Fu) * 2561 >> 8;
  v = (v & 0x00FF00FF00FF00FFu) * 6553601 >> 16;
  return static_cast<std::uint32_t>((v & 0x0000FFFF0000FFFFu) * 42949672960001u >> 32);
}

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

// "00", "01", ... "99" in a row.
inline constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// Room that WriteDecimalUnrolled may store into, whatever the number: a sign,
// two digits and one 8-byte store.
constexpr std::size_t kUnrolledDecimalRoom = 11;

// Writes v as WriteDecimal does, with no branch per digit, for the two
// numbers of every shifted line. It may store kUnrolledDecimalRoom bytes at out;
// those past the returned end are left for the caller to overwrite.
inline char* WriteDecimalUnrolled(char* out, std::int32_t v) noexcept {
  if constexpr (std::endian::native != std::endian::little) return WriteDecimal(out, v);
  std::uint32_t u = static_cast<std::uint32_t>(v);
  if (v < 0) u = ~u + 1;
  *out = '-';
  out += v < 0;
  // Each pair of digits as a 16-bit word in memory order.
  auto pair = [](std::uint32_t n) {
    std::uint16_t two;
    std::memcpy(&two, &kDigitPairs[2 * n], 2);
    return std::uint64_t{two};
  };
  // The last eight digits in one register: built in memory, they would be
  // read back before the stores of their pieces could be forwarded.
  const std::uint32_t top = u / 100000000, rest = u % 100000000;
  const std::uint32_t upper = rest / 10000, lower = rest % 10000;
  std::uint64_t eight = pair(upper / 100) | pair(upper % 100) << 16 |
                        pair(lower / 100) << 32 | pair(lower % 100) << 48;
  constexpr std::uint32_t kPowers[] = {10, 100, 1000, 10000, 100000, 1000000,
                                       10000000, 100000000, 1000000000};
  unsigned length = 1;
  for (std::uint32_t power : kPowers) length += u >= power;
  if (length > 8) {  // nine or ten digits: the first one or two come from top
    const std::uint64_t first = pair(top);
    if (length == 10) *out++ = static_cast<char>(first);
    *out++ = static_cast<char>(first >> 8);
    std::memcpy(out, &eight, 8);
    return out + 8;
  }
  eight >>= 8 * (8 - length);  // the leading zeros out
  std::memcpy(out, &eight, 8);
  return out + length;
}

inline std::string Decimal(std::int64_t v) {
  char text[kMaxDecimal];
  return {text, WriteDecimal(text, v)};
}

// A 128-bit value in decimal, written from its last digit backwards.
__extension__ inline std::string Decimal128(__int128 v) {
  char text[41];  // 39 digits and a sign
  char* p = text + sizeof text;
  const bool negative = v < 0;
  do {
    const int digit = static_cast<int>(v % 10);
    *--p = static_cast<char>('0' + (digit < 0 ? -digit : digit));
    v /= 10;
  } while (v != 0);
  if (negative) *--p = '-';
  return std::string(p, static_cast<std::size_t>(text + sizeof text - p));
}

}  // namespace krel::detail
