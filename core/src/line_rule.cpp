// The line rule.
#include "krel/line_rule.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "decimal.h"

#if (defined(__x86_64__) || defined(_M_X64)) && !defined(KREL_PORTABLE_SCAN)
#include <emmintrin.h>
#define KREL_RULE_SSE2 1
#endif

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

#ifdef KREL_RULE_SSE2
enum class Verdict { kValid, kMalformed, kUnsure };

// The verdict on a line of 16 bytes or more from its first 16, when both
// groups end within them, as in nearly every line.
Verdict JudgeFirst16(const char* line) noexcept {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line));
  const __m128i from_zero = _mm_sub_epi8(v, _mm_set1_epi8('0'));
  const auto digits = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(from_zero, _mm_set1_epi8(9)), from_zero)));
  const auto opens = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('{'))));
  const auto closes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('}'))));
  if ((opens & 1) == 0) return Verdict::kMalformed;
  const unsigned first_stop = ~digits & 0xFFFEu;  // the first group's end: its first non-digit
  if (first_stop == 0) return Verdict::kUnsure;
  const int first = std::countr_zero(first_stop);
  if ((closes >> first & 1) == 0) return Verdict::kMalformed;
  if (first == 15) return Verdict::kUnsure;
  if ((opens >> (first + 1) & 1) == 0) return Verdict::kMalformed;
  const unsigned second_stop = ~digits & (0xFFFFu << (first + 2)) & 0xFFFFu;
  if (second_stop == 0) return Verdict::kUnsure;
  return closes >> std::countr_zero(second_stop) & 1 ? Verdict::kValid : Verdict::kMalformed;
}
#endif

}  // namespace

bool IsValidLine(std::string_view line) noexcept {
#ifdef KREL_RULE_SSE2
  if (line.size() >= 16)
    if (Verdict verdict = JudgeFirst16(line.data()); verdict != Verdict::kUnsure) return verdict == Verdict::kValid;
#endif
  if (line.size() < 5 || line[0] != '{') return false;
  std::size_t first = GroupEnd(line, 1);
  if (first == std::string_view::npos) return false;
  // A first group that runs to the end leaves the whole line as the remainder,
  // whose leading "{" then opens the second group.
  std::string_view rest = first == line.size() ? line : line.substr(first + 1);
  if (rest.empty() || rest[0] != '{') return false;
  return GroupEnd(rest, 1) != std::string_view::npos;
}

LineRuleBreak FindLineRuleBreak(std::string_view line) noexcept {
  if (line.empty()) return LineRuleBreak::Blank;
  if (line[0] != '{') return LineRuleBreak::NoOpeningBrace;
  const std::size_t first = GroupEndBytewise(line, 1);
  if (first == std::string_view::npos) return LineRuleBreak::FirstGroup;
  if (first != line.size()) {
    if (first + 1 == line.size() || line[first + 1] != '{') return LineRuleBreak::NoSecondGroup;
    if (GroupEndBytewise(line, first + 2) == std::string_view::npos) return LineRuleBreak::SecondGroup;
  }
  return line.size() < 5 ? LineRuleBreak::TooShort : LineRuleBreak::None;
}

}  // namespace krel
