// ShiftLine, step by step.
#include "models/reference_shift.h"

namespace krel::model {
namespace {

constexpr std::int64_t kTwoTo31 = std::int64_t{1} << 31;
constexpr std::int64_t kTwoTo32 = std::int64_t{1} << 32;

// 1-based position of the first c in s, 0 when s holds none.
std::int64_t Position(const std::string& s, char c) {
  std::size_t at = s.find(c);
  return at == std::string::npos ? 0 : static_cast<std::int64_t>(at) + 1;
}

// The first n characters of s; none when n is below 1.
std::string First(const std::string& s, std::int64_t n) {
  return n < 1 ? std::string() : s.substr(0, static_cast<std::size_t>(n));
}

// Decimal value of a digit string, -1 when it is empty or above 2147483647.
std::int64_t ValueOf(const std::string& text) {
  if (text.empty()) return -1;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
    if (value > kTwoTo31 - 1) return -1;  // more digits can only make it larger
  }
  return value;
}

// The 64-bit sum brought into [-2^31, 2^31) modulo 2^32.
std::int64_t Wrap32(std::int64_t sum) {
  std::int64_t r = ((sum % kTwoTo32) + kTwoTo32) % kTwoTo32;
  return r >= kTwoTo31 ? r - kTwoTo32 : r;
}

}  // namespace

std::string ReferenceShiftLine(std::string_view line, std::int32_t offset) {
  std::string s(line.substr(line.empty() ? 0 : 1));                            // step 1
  const std::int64_t p = Position(s, '{');                                      // step 2
  const std::int64_t start = Wrap32(ValueOf(First(s, p - 2)) + offset);        // step 3
  s.erase(0, static_cast<std::size_t>(p));                                      // step 4
  const std::int64_t q = Position(s, '}');                                      // step 5
  const std::int64_t end = Wrap32(ValueOf(First(s, q - 1)) + offset);          // step 6
  s.erase(0, static_cast<std::size_t>(q));                                      // step 7
  return "{" + std::to_string(start) + "}{" + std::to_string(end) + "}" + s;   // step 8
}

}  // namespace krel::model
