// The number held by the text of a spin field, and its limits.
#include "SpinNumber.h"

#include <algorithm>

namespace krel {
namespace {

constexpr std::int64_t kMaxMagnitude = std::int64_t{1} << 31;
constexpr std::uint64_t kMaxHex = 0xFFFFFFFFu;

std::optional<int> DigitValue(QChar c, int base) noexcept {
  char16_t u = c.unicode();
  int value = -1;
  if (u >= u'0' && u <= u'9') value = u - u'0';
  else if (u >= u'a' && u <= u'f') value = u - u'a' + 10;
  else if (u >= u'A' && u <= u'F') value = u - u'A' + 10;
  if (value < 0 || value >= base) return std::nullopt;
  return value;
}

// The digits as an unsigned number, or nothing when there are none, one is not
// a digit of the base, or the number passes limit.
std::optional<std::uint64_t> ReadDigits(QStringView digits, int base,
                                        std::uint64_t limit) noexcept {
  if (digits.isEmpty()) return std::nullopt;
  std::uint64_t number = 0;
  for (QChar c : digits) {
    std::optional<int> digit = DigitValue(c, base);
    if (!digit) return std::nullopt;
    number = number * static_cast<std::uint64_t>(base) +
             static_cast<std::uint64_t>(*digit);
    if (number > limit) return std::nullopt;
  }
  return number;
}

// The text after a hexadecimal prefix, or nothing when there is no prefix.
std::optional<QStringView> AfterHexPrefix(QStringView text) noexcept {
  if (text.startsWith(u'$') || text.startsWith(u'x') || text.startsWith(u'X'))
    return text.mid(1);
  if (text.startsWith(u"0x") || text.startsWith(u"0X")) return text.mid(2);
  return std::nullopt;
}

}  // namespace

std::optional<std::int32_t> ReadSpinNumber(QStringView text) noexcept {
  qsizetype blanks = 0;
  while (blanks < text.size() && text[blanks] == u' ') ++blanks;
  text = text.mid(blanks);

  if (std::optional<QStringView> hex = AfterHexPrefix(text)) {
    std::optional<std::uint64_t> bits = ReadDigits(*hex, 16, kMaxHex);
    if (!bits) return std::nullopt;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(*bits));
  }

  bool negative = text.startsWith(u'-');
  if (negative || text.startsWith(u'+')) text = text.mid(1);
  std::uint64_t limit = static_cast<std::uint64_t>(negative ? kMaxMagnitude : kMaxMagnitude - 1);
  std::optional<std::uint64_t> magnitude = ReadDigits(text, 10, limit);
  if (!magnitude) return std::nullopt;
  std::int64_t number = static_cast<std::int64_t>(*magnitude);
  return static_cast<std::int32_t>(negative ? -number : number);
}

std::int32_t ClampSpinNumber(std::int64_t value, std::int32_t min,
                             std::int32_t max) noexcept {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, min, max));
}

}  // namespace krel
