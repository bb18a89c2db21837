// Frames, times and line numbers as typed into the tools' fields.
#include "FrameEntry.h"

#include <limits>

#include "krel/frame_number.h"
#include "krel/messages.h"

namespace krel::timing {
namespace {

constexpr std::int64_t kMaxFrame = kMaxFrameNumber;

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

// offset: signed, else from 0; place: a time tells the frame it falls in, else a count of frames.
FrameEntry Read(const QString& text, std::optional<Rate> rate, std::string_view field, bool offset, bool place) {
  const std::int64_t lowest = offset ? std::numeric_limits<std::int32_t>::min() : 0;
  const char* what = offset ? kFramesOrTimeText : kFrameOrTimeText;
  FrameEntry entry;
  if (const std::optional<std::int64_t> frames = ReadInteger(text, offset)) {
    if (*frames >= lowest && *frames <= kMaxFrame) entry.frames = frames;
    else entry.problem = FieldProblem(field, what);
    return entry;
  }
  // A time is ASCII: anything else cannot be one.
  const QByteArray typed = text.trimmed().toUtf8();
  entry.time = ParseTypedTime(std::string_view(typed.constData(), static_cast<std::size_t>(typed.size())), offset);
  if (!entry.time) {
    entry.problem = FieldProblem(field, what);
    return entry;
  }
  if (!rate) {
    entry.problem = kTimeNeedsChosenRateReason;
    return entry;
  }
  const std::int64_t frames = TimeToFrames(*entry.time, *rate);
  if (frames > kMaxFrame || frames < lowest) {
    entry.problem = frames > kMaxFrame ? TimeBeyondFramesReason(*entry.time, frames, *rate) : FieldProblem(field, what);
    return entry;
  }
  entry.frames = frames;
  entry.note = TimeFramesNote(*entry.time, frames, *rate, place);
  return entry;
}

}  // namespace

FrameEntry ReadFrameOffset(const QString& text, std::optional<Rate> rate, std::string_view field) {
  return Read(text, rate, field, true, false);
}

FrameEntry ReadFrameNumber(const QString& text, std::optional<Rate> rate, std::string_view field) {
  return Read(text, rate, field, false, true);
}

FrameEntry ReadFrameLength(const QString& text, std::optional<Rate> rate, std::string_view field) {
  return Read(text, rate, field, false, false);
}

std::optional<std::int64_t> ReadLineNumber(const QString& text) {
  const std::optional<std::int64_t> value = ReadInteger(text, false);
  if (!value || *value < 1) return std::nullopt;
  return value;
}

}  // namespace krel::timing
