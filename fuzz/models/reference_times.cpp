// Times, plainly.
#include "models/reference_times.h"

#include <vector>

namespace krel::model {
namespace {

// This is the largest count of seconds, 999999999 hours plus 3599. Any field or total above it is
// refused.
const Big kMostSeconds = Big{999999999} * 3600 + 3599;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// h:mm:ss.mmm of a count of milliseconds, the hours as long as they are.
std::string Clock(Big ms) {
  // Gives the two decimal digits of a value from 0 to 99.
  auto two = [](Big v) { return std::string(1, static_cast<char>('0' + static_cast<int>(v / 10))) + static_cast<char>('0' + static_cast<int>(v % 10)); };
  const Big millis = ms % 1000;
  // For example, 3723004 ms becomes "1:02:03.004".
  return Text(ms / 3600000) + ":" + two(ms / 60000 % 60) + ":" + two(ms / 1000 % 60) + "." +
         static_cast<char>('0' + static_cast<int>(millis / 100)) + two(millis % 100);
}

}  // namespace

std::optional<ReferenceTime> ReadReferenceTime(std::string_view text, bool signed_allowed) {
  ReferenceTime time;
  time.text = std::string(text);
  std::size_t i = 0;
  if (signed_allowed && i < text.size() && (text[i] == '+' || text[i] == '-')) time.sign = text[i++];
  // The fields before any fraction, parted by ':'.
  std::vector<std::string> fields(1);
  // "1:02.3" gives the fields "1" and "02". Only the first field may be longer than two digits or
  // above 59.
  while (i < text.size() && (IsDigit(text[i]) || text[i] == ':')) {
    if (text[i] == ':') fields.emplace_back();
    else fields.back() += text[i];
    ++i;
  }
  if (fields.size() > 3) return std::nullopt;
  Big seconds = 0;
  for (std::size_t k = 0; k < fields.size(); ++k) {
    const std::string& f = fields[k];
    if (f.empty()) return std::nullopt;
    if (k > 0 && f.size() > 2) return std::nullopt;
    Big v = 0;
    for (char c : f) {
      v = v * 10 + (c - '0');
      if (v > kMostSeconds) return std::nullopt;
    }
    if (k > 0 && v > 59) return std::nullopt;
    // Each field is worth 60 of the next, so "1:02" is 62 seconds.
    seconds = seconds * 60 + v;
  }
  time.clock = fields.size() > 1;
  Big fraction = 0, scale = 1;
  // A comma may start the fraction only in clock form. A plain number must end in 's'.
  if (i < text.size() && (text[i] == '.' || (time.clock && text[i] == ','))) {
    ++i;
    std::size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) {
      fraction = fraction * 10 + (text[i++] - '0');
      scale *= 10;
      ++digits;
    }
    if (digits == 0 || digits > 9) return std::nullopt;
  }
  if (!time.clock) {
    if (i >= text.size() || text[i] != 's') return std::nullopt;
    ++i;
  }
  if (i != text.size() || seconds > kMostSeconds) return std::nullopt;
  // "2.5s" gives 2·10 + 5 over 10, that is, 25/10.
  time.seconds = {seconds * scale + fraction, scale};
  if (time.sign == '-') time.seconds.num = -time.seconds.num;
  return time;
}

Big TimeFrames(const ReferenceTime& time, Fraction rate) {
  // 2.5s at 25 fps is 62.5, which rounds up to 63.
  return Round({time.seconds.num * rate.num, time.seconds.den * rate.den});
}

std::string TimeNote(const ReferenceTime& time, Big frames, Fraction rate, bool place) {
  std::string text = time.text;
  if (place) text += " is frame " + Text(frames);
  else text += " is " + Text(frames) + (frames == 1 || frames == -1 ? " frame" : " frames");
  text += " at " + RateName(rate) + " fps";
  // When the product is a whole number of frames, the note adds no time.
  if ((time.seconds.num * rate.num) % (time.seconds.den * rate.den) == 0) return text;
  // The time it became, in the form typed; half a millisecond away from 0.
  const Big size = frames < 0 ? -frames : frames;
  // ms = floor(size·1000·den/num + 1/2). For example, 63 frames at 25 fps gives floor(126025/50) =
  // 2520, shown as "2.520 s".
  const Big ms = Floor(2 * size * 1000 * rate.den + rate.num, 2 * rate.num);
  // A minus sign is shown only when some milliseconds remain, and a typed plus sign is kept.
  std::string became = frames < 0 && ms != 0 ? "-" : time.sign == '+' ? "+" : "";
  if (time.clock) return text + ", " + became + Clock(ms);
  const Big millis = ms % 1000;
  return text + ", " + became + Text(ms / 1000) + "." + Clock(millis).substr(8) + " s";
}

}  // namespace krel::model
