// Times typed by the user, and exact conversions between frames and times.
#include "krel/time_text.h"

#include "decimal.h"
#include "krel/decimal_number.h"
#include "text_blanks.h"

namespace krel {
namespace {

using detail::IsDigit;

// Each power is built by repeated multiplication, so an exponent of 0 gives 1 and 3 gives 1000;
// callers pass a count of decimals that ParseTypedTime caps at kMaxTimeDecimals.
WideInt PowerOfTen(int exponent) noexcept {
  WideInt p = 1;
  for (int i = 0; i < exponent; ++i) p *= 10;
  return p;
}

// Reads digits at text[at...], at least one; false when there are none or
// their value passes limit.
bool Digits(std::string_view text, std::size_t& at, std::int64_t limit, std::int64_t& value,
            std::size_t& count) noexcept {
  // The limit goes to LeadingDigits as unsigned, and a run whose value passes it gives nothing, so
  // one huge field fails here rather than wrapping.
  const std::optional<DigitRun> run = LeadingDigits(text.substr(at), static_cast<std::uint64_t>(limit));
  if (!run) return false;
  value = static_cast<std::int64_t>(run->value);
  count = run->length;
  at += count;
  return true;
}

}  // namespace

// Either a clock or plain seconds with an 's': "1:02:03.5" gives fields 1, 2, 3 and 3723 seconds,
// so units 37235 with one decimal; "2.50s" gives units 250 with two decimals.
std::optional<TypedTime> ParseTypedTime(std::string_view text, bool signed_allowed) {
  TypedTime time;
  time.text = std::string(text);
  std::size_t at = 0;
  // Without signed_allowed a leading sign stays in the text, and Digits then fails on it.
  if (signed_allowed && !text.empty() && (text[0] == '+' || text[0] == '-')) time.sign = text[at++];

  // Up to three fields parted by ':', the first of any length.
  std::int64_t fields[3];
  std::size_t count = 0, digits = 0;
  for (;;) {
    std::int64_t value = 0;
    if (!Digits(text, at, kMaxTimeSeconds, value, digits)) return std::nullopt;
    // Fields after the first need one or two digits up to 59, so "1:5" is read and "1:60" is
    // refused.
    if (count > 0 && (digits > 2 || value > 59)) return std::nullopt;
    fields[count++] = value;
    // After the third field any further ':' is left unread and fails at the end check.
    if (at == text.size() || text[at] != ':' || count == 3) break;
    ++at;
  }
  time.clock = count > 1;

  WideInt fraction = 0;
  // A comma stands for the point only in clock form: "2,5s" is refused.
  if (at < text.size() && (text[at] == '.' || (time.clock && text[at] == ','))) {
    ++at;
    while (at < text.size() && IsDigit(text[at])) {
      if (++time.decimals > kMaxTimeDecimals) return std::nullopt;
      fraction = fraction * 10 + (text[at++] - '0');
    }
    // A point with no digit after it, as in "3.s", is refused.
    if (time.decimals == 0) return std::nullopt;
  }
  if (!time.clock) {
    // Plain seconds must end in 's', while a clock must not.
    if (at == text.size() || text[at] != 's') return std::nullopt;
    ++at;
  }
  if (at != text.size()) return std::nullopt;

  std::int64_t seconds = 0;
  for (std::size_t i = 0; i < count; ++i) seconds = seconds * 60 + fields[i];
  // Each field was checked alone, so the combined total is checked again: hours times 3600 can
  // pass the limit.
  if (seconds > kMaxTimeSeconds) return std::nullopt;
  time.units = WideInt{seconds} * PowerOfTen(time.decimals) + fraction;
  if (time.sign == '-') time.units = -time.units;
  return time;
}

// Cross-multiplies to a common scale: 2.5 (25, one decimal) against 2.49 (249, two decimals)
// compares 2500 with 2490, so it is later.
bool IsLater(const TypedTime& a, const TypedTime& b) noexcept {
  return a.units * PowerOfTen(b.decimals) > b.units * PowerOfTen(a.decimals);
}

// The frame count is seconds times num over den, rounded by RoundHalfUp: 2.4s at 25/1 is 24 * 25 /
// 10 = 60.
std::int64_t TimeToFrames(const TypedTime& time, Rate rate) noexcept {
  return static_cast<std::int64_t>(RoundHalfUp(time.units * rate.num, PowerOfTen(time.decimals) * rate.den));
}

// 2.5s at 25/1 gives 625 % 10 = 5, not whole; 2.4s gives 600 % 10 = 0.
bool IsWholeFrames(const TypedTime& time, Rate rate) noexcept {
  return time.units * rate.num % (PowerOfTen(time.decimals) * rate.den) == 0;
}

// Frame 50 at 25/1 gives 50 * 1000 * 1 / 25 = 2000 ms.
WideInt FrameToMs(std::int64_t frame, Rate rate) noexcept {
  return RoundHalfUp(WideInt{frame} * 1000 * rate.den, rate.num);
}

std::int64_t MsToFrame(std::int64_t ms, Rate rate) noexcept {
  return static_cast<std::int64_t>(TicksToFrame(ms, 1000, rate));
}

WideInt TicksToFrame(std::int64_t ticks, std::int64_t ticks_per_second, Rate rate) noexcept {
  return RoundHalfUp(WideInt{ticks} * rate.num, WideInt{ticks_per_second} * rate.den);
}

// Writes no terminator and returns the position after the last digit: 3723004 ms with ',' gives
// "01:02:03,004", the hours padded to two digits.
char* WriteFileClock(char* out, WideInt ms, char separator) noexcept {
  const auto hours = static_cast<std::int64_t>(ms / 3600000);  // at most about 1.3 * 10^15
  if (hours < 10) *out++ = '0';
  out = detail::WriteDecimal(out, hours);
  auto two = [&out](WideInt v) {
    *out++ = static_cast<char>('0' + v / 10);
    *out++ = static_cast<char>('0' + v % 10);
  };
  *out++ = ':';
  two(ms / 60000 % 60);
  *out++ = ':';
  two(ms / 1000 % 60);
  *out++ = separator;
  const WideInt millis = ms % 1000;
  *out++ = static_cast<char>('0' + millis / 100);
  two(millis % 100);
  return out;
}

}  // namespace krel
