// Clock times of SubRip, WebVTT and ASS/SSA.
#include "krel/subtitle_times.h"

#include <cstddef>

#include "krel/decimal_number.h"
#include "text_blanks.h"

namespace krel {
namespace {

using detail::IsBlank;
using detail::IsDigit;

// [H:]M:S followed by ',' or '.' and a fraction of one to fraction_digits
// digits, as ticks of 1 / 10^fraction_digits seconds.
std::optional<std::int64_t> Clock(std::string_view text, bool hours_optional, std::size_t fraction_digits) noexcept {
  // Up to three digit runs parted by ':' are kept, and the run before ',' or '.' is the seconds.
  // For example, "01:02:03,5" with three fraction digits gives (1*60+2)*60+3 = 3723 seconds and
  // the fraction 500, so 3,723,500 ticks.
  std::int64_t parts[3];
  std::size_t digits[3];
  std::size_t count = 0, at = 0;
  for (;;) {
    // Each run is read with kMaxClockHours as its bound, and a missing run fails the parse.
    const std::optional<DigitRun> run = LeadingDigits(text.substr(at), static_cast<std::uint64_t>(kMaxClockHours));
    if (!run) return std::nullopt;
    at += run->length;
    // A fourth run fails, and so does a run that ends the text: "1:2:3:4,0" and "00:01:02" both
    // give nothing.
    if (count == 3 || at == text.size()) return std::nullopt;
    parts[count] = static_cast<std::int64_t>(run->value);
    digits[count++] = run->length;
    const char separator = text[at++];
    if (separator == ',' || separator == '.') break;
    if (separator != ':') return std::nullopt;
  }
  // A single run is never a clock, and two runs are allowed only when hours are optional.
  if (count == 1 || (count == 2 && !hours_optional)) return std::nullopt;
  const std::int64_t minutes = parts[count - 2], seconds = parts[count - 1];
  // Minutes and seconds take at most two digits and at most 59; hours are bounded only by the
  // digit reader.
  if (digits[count - 2] > 2 || digits[count - 1] > 2 || minutes > 59 || seconds > 59) return std::nullopt;

  const std::string_view fraction = text.substr(at);
  // The fraction must hold one to fraction_digits digits, and a shorter one is scaled: with two
  // digits, "5" becomes 50 hundredths.
  if (fraction.empty() || fraction.size() > fraction_digits) return std::nullopt;
  std::int64_t ticks_per_second = 1, ticks = 0;
  for (std::size_t i = 0; i < fraction_digits; ++i) {
    ticks_per_second *= 10;
    ticks *= 10;
    if (i < fraction.size()) {
      if (!IsDigit(fraction[i])) return std::nullopt;
      ticks += fraction[i] - '0';
    }
  }
  const std::int64_t hours = count == 3 ? parts[0] : 0;
  return ((hours * 60 + minutes) * 60 + seconds) * ticks_per_second + ticks;
}

// The start is the text before the first "-->". After it, only the first blank-free word is the
// end, so anything after a blank is ignored.
template <class ParseTime>
std::optional<TimeRange> TimeLine(std::string_view line, ParseTime parse) noexcept {
  const std::size_t arrow = line.find("-->");
  if (arrow == std::string_view::npos) return std::nullopt;
  std::string_view after = detail::TrimBlanks(line.substr(arrow + 3));
  std::size_t end_size = 0;
  while (end_size < after.size() && !IsBlank(after[end_size])) ++end_size;
  const std::optional<std::int64_t> start = parse(detail::TrimBlanks(line.substr(0, arrow)));
  const std::optional<std::int64_t> end = parse(after.substr(0, end_size));
  if (!start || !end) return std::nullopt;
  return TimeRange{*start, *end};
}

}  // namespace

// SubRip and ASS/SSA need hours, while WebVTT may leave them out; SubRip and WebVTT count
// milliseconds and ASS/SSA hundredths.
std::optional<std::int64_t> ParseSubRipTime(std::string_view text) noexcept { return Clock(text, false, 3); }
std::optional<std::int64_t> ParseVttTime(std::string_view text) noexcept { return Clock(text, true, 3); }
std::optional<std::int64_t> ParseAssTime(std::string_view text) noexcept { return Clock(text, false, 2); }

std::optional<TimeRange> ParseSubRipTimeLine(std::string_view line) noexcept {
  return TimeLine(line, ParseSubRipTime);
}

std::optional<TimeRange> ParseVttTimeLine(std::string_view line) noexcept { return TimeLine(line, ParseVttTime); }

}  // namespace krel
