// The timing commands, plainly.
#include "models/reference_retime.h"

#include <vector>

#include "models/reference_reader.h"
#include "models/reference_rule.h"

namespace krel::model {
namespace {

const Big kTop = 2147483647;

std::string Text(Big v) {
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

// The value of a run of digits; -1 when it is empty or above kTop.
Big Number(std::string_view digits) {
  if (digits.empty() || !AllDigits(digits)) return -1;
  Big v = 0;
  for (char c : digits) {
    v = v * 10 + (c - '0');
    if (v > kTop) return -1;
  }
  return v;
}

// The largest whole number not above n/d, for d > 0.
Big Floor(Big n, Big d) {
  Big q = n / d;
  if (q * d > n) q -= 1;
  return q;
}

// round(x) with halves up: floor(x + 1/2).
Big Round(Fraction x) { return Floor(2 * x.num + x.den, 2 * x.den); }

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

// A line in three parts, when both of its groups are closed.
struct Parts {
  bool closed = false;
  std::string start, end, rest;
};

// Walks the line byte by byte: "{", digits, "}", "{", digits, "}", the rest.
Parts Split(const std::string& line) {
  Parts p;
  auto digit = [&](std::size_t i) { return i < line.size() && line[i] >= '0' && line[i] <= '9'; };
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

// The digits without their leading zeros, which add nothing to the value.
std::string_view Significant(std::string_view digits) {
  while (!digits.empty() && digits.front() == '0') digits.remove_prefix(1);
  return digits;
}

Big Value(std::string_view digits) {
  Big v = 0;
  for (char c : digits) v = v * 10 + (c - '0');
  return v;
}

// "N" or "N/D".
std::string RatioText(Fraction f) { return f.den == 1 ? Text(f.num) : Text(f.num) + "/" + Text(f.den); }

// A rate as typed, or why it is none: kNotARate for a text of another shape,
// else what the reason says after the rate.
const std::string kNotARate = "not a rate";
struct RateRead {
  std::optional<Fraction> rate;
  std::string problem;
};

RateRead ReadReferenceRate(std::string_view text) {
  struct Name {
    const char* text;
    Big num, den;
  };
  const Name names[] = {{"23.976", 24000, 1001}, {"23.98", 24000, 1001}, {"29.97", 30000, 1001},
                        {"47.952", 48000, 1001}, {"59.94", 60000, 1001}, {"119.88", 120000, 1001}};
  for (const Name& name : names)
    if (text == name.text) return {Fraction{name.num, name.den}, ""};
  Fraction rate;
  std::size_t slash = text.find('/'), point = text.find('.');
  if (slash != std::string_view::npos) {
    std::string_view a = text.substr(0, slash), b = text.substr(slash + 1);
    if (a.empty() || b.empty() || !AllDigits(a) || !AllDigits(b)) return {std::nullopt, kNotARate};
    if (Significant(a).size() > 13 || Significant(b).size() > 13) return {std::nullopt, "has a term of more than 13 digits"};
    rate = {Value(a), Value(b)};
    if (rate.den == 0) return {std::nullopt, "divides by 0"};
  } else {
    std::string_view whole = text.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? "" : text.substr(point + 1);
    if (whole.empty() || !AllDigits(whole) || !AllDigits(fraction) || (point != std::string_view::npos && fraction.empty()))
      return {std::nullopt, kNotARate};
    if (fraction.size() > 9) return {std::nullopt, "has more than 9 digits after the decimal point"};
    if (Significant(whole).size() > 4 || Value(whole) > 1000) return {std::nullopt, "is above 1000 frames a second"};
    rate = {Value(whole), 1};
    for (char c : fraction) {
      rate.num = rate.num * 10 + (c - '0');
      rate.den *= 10;
    }
  }
  if (rate.num == 0) return {std::nullopt, "is 0, and a rate must be above 0"};
  const Big g = Gcd(rate.num, rate.den);
  rate = {rate.num / g, rate.den / g};
  if (rate.num > 1000 * rate.den) return {std::nullopt, "is above 1000 frames a second"};
  if (rate.num > kTop || rate.den > kTop) {
    std::string problem = "has a term above 2147483647 in lowest terms";
    if (RatioText(rate) != text) problem += ", " + RatioText(rate);
    return {std::nullopt, problem};
  }
  return {rate, ""};
}

// Line 1 of the shape {1}{1}R or {0}{0}R, R a rate's shape with blanks after it.
struct RateLine {
  std::string text, blanks;
  RateRead rate;
};

std::optional<RateLine> ReadRateLine(const std::string& line) {
  if (line.rfind("{1}{1}", 0) != 0 && line.rfind("{0}{0}", 0) != 0) return std::nullopt;
  RateLine r;
  r.text = line.substr(6);
  while (!r.text.empty() && (r.text.back() == ' ' || r.text.back() == '\t')) {
    r.blanks.insert(r.blanks.begin(), r.text.back());
    r.text.pop_back();
  }
  r.rate = ReadReferenceRate(r.text);
  if (r.rate.problem == kNotARate) return std::nullopt;
  return r;
}

}  // namespace

std::optional<Fraction> ReferenceRate(std::string_view text) { return ReadReferenceRate(text).rate; }

RetimeResult ReferenceRetime(std::string_view file, const RetimeCase& c) {
  RetimeResult result;
  std::vector<std::string> lines = ReferenceLines(file);
  std::string mark;
  if (!lines.empty() && lines[0].rfind("\xEF\xBB\xBF", 0) == 0) {
    mark = "\xEF\xBB\xBF";
    lines[0].erase(0, 3);
  }
  const auto count = static_cast<std::int64_t>(lines.size());
  const std::optional<RateLine> rate_line = lines.empty() ? std::nullopt : ReadRateLine(lines[0]);

  // new(f) = y0 + round((f - x0) * scale)
  Big x0 = 0, y0 = 0;
  Fraction scale{1, 1};
  if (c.kind == RetimeCase::kShift) {
    y0 = c.offset;
  } else if (c.kind == RetimeCase::kFps) {
    if (!c.from && !rate_line) return result.refusal = "the file has no frame-rate line", result;
    if (!c.from && !rate_line->rate.rate)
      return result.refusal = "the frame-rate line's rate " + rate_line->text + " " + rate_line->rate.problem, result;
    std::optional<Fraction> from = c.from ? ReferenceRate(*c.from) : rate_line->rate.rate;
    Fraction to = *ReferenceRate(c.to);
    scale = {to.num * from->den, to.den * from->num};
  } else {
    if (c.line1 == c.line2) return result.refusal = "the two anchors name the same line", result;
    std::int64_t anchor[2] = {c.line1, c.line2};
    Big x[2] = {0, 0}, y[2] = {c.frame1, c.frame2};
    const int earlier = c.line1 < c.line2 ? 0 : 1;
    for (int k : {earlier, 1 - earlier}) {
      const std::int64_t n = anchor[k];
      if (n > count) {
        const std::int64_t last = anchor[1 - earlier];
        return result.refusal = "the file has " + Text(count) + " lines, so it has no line " + Text(last), result;
      }
      const std::string& line = lines[static_cast<std::size_t>(n - 1)];
      if (n == 1 && rate_line) return result.refusal = "line 1 is the frame-rate line", result;
      if (!ReferenceIsValidLine(line)) return result.refusal = "line " + Text(n) + " is malformed", result;
      Parts p = Split(line);
      x[k] = p.closed ? Number(p.start) : -1;
      if (x[k] < 0) return result.refusal = "line " + Text(n) + " has no start frame that can be read", result;
    }
    if (x[0] == x[1])
      return result.refusal = "lines " + Text(c.line1) + " and " + Text(c.line2) + " both start at frame " + Text(x[0]),
             result;
    const int low = x[0] < x[1] ? 0 : 1, high = 1 - low;
    if (y[high] <= y[low])
      return result.refusal = "line " + Text(anchor[high]) + " starts later than line " + Text(anchor[low]) +
                              ", but frame " + Text(y[high]) + " is not later than " + Text(y[low]),
             result;
    x0 = x[low];
    y0 = y[low];
    scale = {y[high] - y[low], x[high] - x[low]};
    const Big g = Gcd(scale.num, scale.den);
    scale = {scale.num / g, scale.den / g};
  }

  auto in_lines = [&](std::int64_t n) {
    if (!c.has_lines) return true;
    return n >= c.lines_first.value_or(1) && n <= c.lines_last.value_or(INT64_MAX);
  };
  auto in_frames = [&](Big start) {
    if (!c.has_frames) return true;
    return start >= 0 && start >= c.frames_first.value_or(0) && start <= c.frames_last.value_or(2147483647);
  };

  std::int64_t unselected = 0, unadjustable = 0, clamped = 0;
  std::vector<std::string> kept;
  std::string report;
  for (std::int64_t n = 1; n <= count; ++n) {
    const std::string& line = lines[static_cast<std::size_t>(n - 1)];
    if (n == 1 && rate_line) {
      kept.push_back(line);  // fps decides below, once every line is seen
      continue;
    }
    if (!ReferenceIsValidLine(line)) {
      ++result.errors;
      report += "Line " + Text(n) + ": " + line + "\r\n";
      continue;
    }
    Parts p = Split(line);
    const Big start = p.closed ? Number(p.start) : -1;
    if (!in_lines(n) || !in_frames(start)) {
      ++unselected;
      kept.push_back(line);
      continue;
    }
    if (!p.closed) {
      ++unadjustable;
      kept.push_back(line);
      continue;
    }
    const Big end = Number(p.end);
    if (start < 0 || end < 0) ++unadjustable;
    std::string texts[2] = {p.start, p.end};
    const Big frames[2] = {start, end};
    for (int k = 0; k < 2; ++k) {
      if (frames[k] < 0) continue;
      Big v = y0 + Round({(frames[k] - x0) * scale.num, scale.den});
      if (v < 0 || v > kTop) {
        if (!c.clamp || c.kind != RetimeCase::kShift)  // only shift clamps
          return result.refusal = "line " + Text(n) + (k == 0 ? " would start at frame " : " would end at frame ") + Text(v),
                 result;
        v = v < 0 ? 0 : kTop;
        ++clamped;
      }
      texts[k] = Text(v);
    }
    kept.push_back("{" + texts[0] + "}{" + texts[1] + "}" + p.rest);
  }

  // fps gives the frame-rate line the new rate, unless lines are left at the old one.
  const bool fps_rate_line = c.kind == RetimeCase::kFps && rate_line;
  if (fps_rate_line && in_lines(1) && unselected == 0) kept[0] = lines[0].substr(0, 6) + c.to + rate_line->blanks;
  for (std::size_t i = 0; i < kept.size(); ++i) result.new_file += (i == 0 ? mark : "") + kept[i] + "\r\n";
  result.report = report;
  if (unselected) result.notes += "\r\n" + Text(unselected) + " lines not selected, written unchanged";
  if (unadjustable)
    result.notes += "\r\n" + Text(unadjustable) + " lines hold a frame number that cannot be adjusted, written unchanged";
  if (clamped) result.notes += "\r\n" + Text(clamped) + " frame numbers clamped";
  if (const std::optional<std::size_t> stop = ReferenceCtrlZ(file); stop && *stop + 1 < file.size())
    result.notes += "\r\nthe input ends at a Ctrl-Z at byte " + Text(static_cast<Big>(*stop)) + "; " +
                    Text(static_cast<Big>(file.size() - *stop - 1)) + " bytes after it are not read";
  if (fps_rate_line && unselected)
    result.notes += "\r\nthe frame-rate line still states " + rate_line->text + ": lines outside the selection stay at that rate";
  if (c.kind == RetimeCase::kSync) result.notes += "\r\nscale " + Text(scale.num) + "/" + Text(scale.den);
  return result;
}

}  // namespace krel::model
