// Numbers and frame groups for the plain models.
#include "models/reference_numbers.h"

namespace krel::model {
namespace {

// The digits without their leading zeros, which add nothing to the value.
std::string_view Significant(std::string_view digits) {
  while (!digits.empty() && digits.front() == '0') digits.remove_prefix(1);
  // All zeros give an empty view.
  return digits;
}

// No overflow test: callers first bound the significant digits (13, or 4 for a whole part), and
// leading zeros add nothing.
Big Value(std::string_view digits) {
  Big v = 0;
  for (char c : digits) v = v * 10 + (c - '0');
  return v;
}

}  // namespace

std::string Text(Big v) {
  // The do-while writes "0" for zero, and a negative value gets its sign in front of the digits of
  // its magnitude.
  if (v < 0) return "-" + Text(-v);
  std::string digits;
  do {
    digits = static_cast<char>('0' + static_cast<int>(v % 10)) + digits;
    v /= 10;
  } while (v != 0);
  return digits;
}

bool AllDigits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

Big Number(std::string_view digits) {
  // Gives -1 for empty text, a non-digit, or a value beyond kTopFrame. The value is tested after
  // each digit, so a long run of digits stops before it can overflow.
  if (digits.empty() || !AllDigits(digits)) return -1;
  Big v = 0;
  for (char c : digits) {
    v = v * 10 + (c - '0');
    if (v > kTopFrame) return -1;
  }
  return v;
}

Big Floor(Big n, Big d) {
  // C++ division truncates toward zero, so the quotient is lowered when it overshoots. Example:
  // Floor(-3, 2) first gets -1, then -2.
  Big q = n / d;
  if (q * d > n) q -= 1;
  return q;
}

// floor((2n + d) / 2d) is floor(n/d + 1/2), so halves round up: 5/2 gives floor(12/4) = 3.
Big Round(Fraction x) { return Floor(2 * x.num + x.den, 2 * x.den); }

// Gcd(0, 0) is 0.
Big Gcd(Big a, Big b) {
  if (a < 0) a = -a;
  if (b < 0) b = -b;
  while (b != 0) {
    Big r = a % b;
    a = b;
    b = r;
  }
  return a;
}

Parts Split(const std::string& line) {
  Parts p;
  auto digit = [&](std::size_t i) { return i < line.size() && line[i] >= '0' && line[i] <= '9'; };
  // Byte 0 is not looked at. For "{12}{34}hi", start is "12", end "34" and rest "hi". Any break in
  // the shape returns a default Parts, with closed false.
  std::size_t i = 1;
  while (digit(i)) p.start += line[i++];
  if (i >= line.size() || line[i] != '}') return {};
  if (++i >= line.size() || line[i] != '{') return {};
  ++i;
  while (digit(i)) p.end += line[i++];
  if (i >= line.size() || line[i] != '}') return {};
  p.closed = true;
  p.rest = line.substr(i + 1);
  return p;
}

std::string RateName(Fraction rate) {
  const Big g = Gcd(rate.num, rate.den);
  // 48/2 names as "24", and 24000/1001 stays a fraction.
  if (rate.den / g == 1) return Text(rate.num / g);
  return Text(rate.num / g) + "/" + Text(rate.den / g);
}

RateRead ReadReferenceRate(std::string_view text) {
  struct Name {
    const char* text;
    Big num, den;
  };
  const Name names[] = {{"23.976", 24000, 1001}, {"23.98", 24000, 1001}, {"29.97", 30000, 1001},
                        {"47.952", 48000, 1001}, {"59.94", 60000, 1001}, {"119.88", 120000, 1001}};
  // The names are matched exactly before any parsing, so "23.976" is 24000/1001, not 23976/1000.
  for (const Name& name : names)
    if (text == name.text) return {Fraction{name.num, name.den}, ""};
  Fraction rate;
  std::size_t slash = text.find('/'), point = text.find('.');
  if (slash != std::string_view::npos) {
    std::string_view a = text.substr(0, slash), b = text.substr(slash + 1);
    if (a.empty() || b.empty() || !AllDigits(a) || !AllDigits(b)) return {std::nullopt, std::string(kNotARate)};
    if (Significant(a).size() > 13 || Significant(b).size() > 13) return {std::nullopt, "has a term of more than 13 digits"};
    rate = {Value(a), Value(b)};
    if (rate.den == 0) return {std::nullopt, "divides by 0"};
  } else {
    std::string_view whole = text.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? "" : text.substr(point + 1);
    // A decimal needs a whole part, and a point needs at least one digit after it, so ".5" and
    // "5." are not rates.
    if (whole.empty() || !AllDigits(whole) || !AllDigits(fraction) || (point != std::string_view::npos && fraction.empty()))
      return {std::nullopt, std::string(kNotARate)};
    if (fraction.size() > 9) return {std::nullopt, "has more than 9 digits after the decimal point"};
    if (Significant(whole).size() > 4 || Value(whole) > 1000) return {std::nullopt, "is above 1000 frames a second"};
    rate = {Value(whole), 1};
    // Each fraction digit scales both terms: "29.5" gives 295/10, reduced below to 59/2.
    for (char c : fraction) {
      rate.num = rate.num * 10 + (c - '0');
      rate.den *= 10;
    }
  }
  if (rate.num == 0) return {std::nullopt, "is 0, and a rate must be above 0"};
  const Big g = Gcd(rate.num, rate.den);
  rate = {rate.num / g, rate.den / g};
  // Tested after reduction, so "2001/2" is refused while "2000/2" passes as 1000.
  if (rate.num > 1000 * rate.den) return {std::nullopt, "is above 1000 frames a second"};
  if (rate.num > kTopFrame || rate.den > kTopFrame) {
    std::string problem = "has a term above 2147483647 in lowest terms";
    // The reduced name is added only when it differs from what was typed.
    if (RateName(rate) != text) problem += ", " + RateName(rate);
    return {std::nullopt, problem};
  }
  return {rate, ""};
}

std::optional<Fraction> ReferenceRate(std::string_view text) { return ReadReferenceRate(text).rate; }

std::optional<RateLine> ReadRateLine(const std::string& line) {
  // Only "{1}{1}" or "{0}{0}" at the very start makes a rate line.
  if (line.rfind("{1}{1}", 0) != 0 && line.rfind("{0}{0}", 0) != 0) return std::nullopt;
  RateLine r;
  r.text = line.substr(6);
  while (!r.text.empty() && (r.text.back() == ' ' || r.text.back() == '\t')) {
    // Trailing spaces and tabs are kept in their order in blanks, so the rate text itself has none
    // at its end.
    r.blanks.insert(r.blanks.begin(), r.text.back());
    r.text.pop_back();
  }
  r.rate = ReadReferenceRate(r.text);
  // Text that is no rate at all means this is no rate line, and the line is read as a cue. Any
  // other problem keeps it as a rate line whose rate cannot be used.
  if (r.rate.problem == kNotARate) return std::nullopt;
  return r;
}

}  // namespace krel::model
