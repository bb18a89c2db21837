// Frames, times and line numbers as typed into the tools' fields.
#include "FrameEntry.h"

#include <limits>

#include "krel/decimal_number.h"
#include "krel/frame_number.h"
#include "krel/messages.h"

namespace krel::timing {
namespace {

constexpr std::int64_t kMaxFrame = kMaxFrameNumber;

// Decimal digits only, with one optional leading sign.
std::optional<std::int64_t> ReadInteger(const QString& typed, bool sign_allowed) {
  // The QByteArray holds the bytes that text views, so it must live as long as text does.
  const QByteArray bytes = typed.trimmed().toUtf8();
  std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  bool negative = false;
  // A sign is stripped only when allowed; otherwise a leading sign stays in text and goes to
  // ParseDigits with the digits.
  if (sign_allowed && !text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // The limit is the largest int64, so the negation below cannot overflow: at most
  // 9223372036854775807 becomes -9223372036854775807.
  const std::optional<std::uint64_t> value =
      ParseDigits(text, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
  if (!value) return std::nullopt;
  return negative ? -static_cast<std::int64_t>(*value) : static_cast<std::int64_t>(*value);
}

// offset: signed, else from 0; place: a time tells the frame it falls in, else a count of frames.
FrameEntry Read(const QString& text, std::optional<Rate> rate, std::string_view field, bool offset, bool place) {
  // An offset may go down to the smallest int32, -2147483648; a frame number or a length starts at
  // 0. Both stop at kMaxFrame.
  const std::int64_t lowest = offset ? std::numeric_limits<std::int32_t>::min() : 0;
  const char* what = offset ? kFramesOrTimeText : kFrameOrTimeText;
  FrameEntry entry;
  // Whole numbers are tried before times, so "25" is 25 frames. A number out of range is refused
  // here and is not tried again as a time.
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
  // A well-formed time with no rate gets this reason rather than the field's problem, and
  // entry.time stays set.
  if (!rate) {
    entry.problem = kTimeNeedsChosenRateReason;
    return entry;
  }
  const std::int64_t frames = TimeToFrames(*entry.time, *rate);
  // Too many frames gets a reason that gives the time, its frames and the rate; too few gets the
  // field's usual problem.
  if (frames > kMaxFrame || frames < lowest) {
    entry.problem = frames > kMaxFrame ? TimeBeyondFramesReason(*entry.time, frames, *rate) : FieldProblem(field, what);
    return entry;
  }
  entry.frames = frames;
  // The note is written only when the time became frames within range.
  entry.note = TimeFramesNote(*entry.time, frames, *rate, place);
  return entry;
}

}  // namespace

// Signed, and a time counts frames rather than naming the frame it falls in.
FrameEntry ReadFrameOffset(const QString& text, std::optional<Rate> rate, std::string_view field) {
  return Read(text, rate, field, true, false);
}

// From 0, and a time names the frame it falls in.
FrameEntry ReadFrameNumber(const QString& text, std::optional<Rate> rate, std::string_view field) {
  return Read(text, rate, field, false, true);
}

// From 0, and a time is a count of frames.
FrameEntry ReadFrameLength(const QString& text, std::optional<Rate> rate, std::string_view field) {
  return Read(text, rate, field, false, false);
}

std::optional<std::int64_t> ReadLineNumber(const QString& text) {
  const std::optional<std::int64_t> value = ReadInteger(text, false);
  // No sign is allowed, so "+1" and "-1" are refused by ReadInteger, and 0 is refused here.
  if (!value || *value < 1) return std::nullopt;
  return value;
}

}  // namespace krel::timing
