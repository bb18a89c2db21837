// Frames and line numbers as typed into the tools' fields.
#include "FrameEntry.h"

#include <limits>

namespace krel::timing {
namespace {

// Decimal digits only, at most 19 of them, with one optional leading sign.
std::optional<std::int64_t> ReadInteger(const QString& typed, bool sign_allowed) {
  const QString text = typed.trimmed();
  qsizetype at = 0;
  bool negative = false;
  if (sign_allowed && !text.isEmpty() && (text[0] == QLatin1Char('-') || text[0] == QLatin1Char('+'))) {
    negative = text[0] == QLatin1Char('-');
    at = 1;
  }
  if (at == text.size() || text.size() - at > 19) return std::nullopt;
  std::int64_t value = 0;
  for (; at < text.size(); ++at) {
    const QChar c = text[at];
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    const std::int64_t digit = c.unicode() - u'0';
    if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

}  // namespace

std::optional<std::int64_t> ReadFrameOffset(const QString& text, std::optional<Rate>) {
  const std::optional<std::int64_t> value = ReadInteger(text, true);
  if (!value || *value < std::numeric_limits<std::int32_t>::min() || *value > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return value;
}

std::optional<std::int32_t> ReadFrameNumber(const QString& text, std::optional<Rate>) {
  const std::optional<std::int64_t> value = ReadInteger(text, false);
  if (!value || *value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(*value);
}

std::optional<std::int64_t> ReadLineNumber(const QString& text) {
  const std::optional<std::int64_t> value = ReadInteger(text, false);
  if (!value || *value < 1) return std::nullopt;
  return value;
}

}  // namespace krel::timing
