// convert from frames, plainly.
#include "models/reference_convert.h"

#include "models/reference_reader.h"
#include "models/reference_rule.h"

namespace krel::model {
namespace {

// An empty row is blank too, since find_first_not_of finds nothing in it.
bool IsBlank(const std::string& row) { return row.find_first_not_of(" \t") == std::string::npos; }
// ASCII only: bytes of other encodings are neither hex digits nor letters.
bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// HH:MM:SS,mmm with two hour digits or more.
std::string FileClock(Big ms, char separator) {
  // Hours are never wrapped: 360000000 ms gives "100", so a long time grows more hour digits.
  std::string hours = Text(ms / 3600000);
  if (hours.size() < 2) hours = "0" + hours;
  auto pad = [](Big v, std::size_t width) {
    std::string t = Text(v);
    while (t.size() < width) t = "0" + t;
    return t;
  };
  // Example: 3723004 ms gives hours "01", 62 % 60 = 2 minutes, 3723 % 60 = 3 seconds and 4 ms, so
  // "01:02:03,004".
  return hours + ":" + pad(ms / 60000 % 60, 2) + ":" + pad(ms / 1000 % 60, 2) + separator + pad(ms % 1000, 3);
}

// A style letter, and for 'c' the six hex digits exactly as the code held them.
struct Code {
  char style;         // i b u c
  std::string bgr;    // c: blue first
};

std::string Open(const Code& code) {
  if (code.style != 'c') return std::string("<") + code.style + ">";
  // The digit pairs are taken from the end: bgr "0000FF" becomes "#FF0000".
  return "<font color=\"#" + code.bgr.substr(4, 2) + code.bgr.substr(2, 2) + code.bgr.substr(0, 2) + "\">";
}

std::string Close(const Code& code) { return code.style == 'c' ? "</font>" : std::string("</") + code.style + ">"; }

// "{" a letter ":" ... "}": MicroDVD control codes other than those turned.
std::int64_t OtherCodes(const std::string& body) {
  // A code counts only with a letter and a colon right after the brace and a closing brace later
  // on. The scan goes on after that brace, and an open code with no closing brace ends the count.
  // Example: "{f:A}x{s:2}" counts 2.
  std::int64_t count = 0;
  std::size_t i = 0;
  while (i < body.size()) {
    if (body[i] == '{' && i + 2 < body.size() && IsLetter(body[i + 1]) && body[i + 2] == ':') {
      const std::size_t close = body.find('}', i);
      if (close == std::string::npos) break;
      ++count;
      i = close + 1;
      continue;
    }
    ++i;
  }
  return count;
}

// Only &, < and > are replaced; every other byte passes as it is.
std::string VttEscaped(const std::string& body) {
  std::string out;
  for (char ch : body) out += ch == '&' ? "&amp;" : ch == '<' ? "&lt;" : ch == '>' ? "&gt;" : std::string(1, ch);
  return out;
}

// The rows of a frame-based text, with the codes at their starts as tags.
std::vector<std::string> Rows(const std::string& text, bool vtt, std::int64_t& other) {
  // Starting with one empty part makes text without '|' a single row, and "a||b" three rows, the
  // middle one empty.
  std::vector<std::string> parts(1);
  for (char ch : text) {
    if (ch == '|') parts.emplace_back();
    else parts.back() += ch;
  }
  // The uppercase codes are taken from the first row only. They wrap the whole text: opened before
  // row 0 and closed after the last row.
  std::vector<Code> whole;
  std::vector<std::string> rows;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    std::string row = parts[k];
    std::vector<Code> own;
    for (;;) {
      // The y form is five bytes, as in "{y:b}". The c form is eleven, "{c:$" then six hex digits
      // and "}".
      const bool y = row.size() >= 5 && (row.substr(0, 3) == "{y:" || row.substr(0, 3) == "{Y:") &&
                     (row[3] == 'i' || row[3] == 'b' || row[3] == 'u') && row[4] == '}';
      bool c = row.size() >= 11 && (row.substr(0, 4) == "{c:$" || row.substr(0, 4) == "{C:$") && row[10] == '}';
      // The loop stops at the first byte that is not hex, leaving c false.
      for (std::size_t d = 4; c && d < 10; ++d) c = IsHex(row[d]);
      if (!y && !c) break;
      const bool upper = row[1] == 'Y' || row[1] == 'C';
      // An uppercase code after the first row is not taken: it stays in the text and OtherCodes
      // counts it as another code.
      if (upper && k > 0) break;
      (upper ? whole : own).push_back(y ? Code{row[3], ""} : Code{'c', row.substr(4, 6)});
      // The loop repeats, so codes stacked at a row's start are all taken: "{y:b}{c:$0000FF}hi"
      // gives b, then c.
      row = row.substr(y ? 5 : 11);
    }
    other += OtherCodes(row);
    std::string out;
    if (k == 0)
      for (const Code& code : whole) out += Open(code);
    for (const Code& code : own) out += Open(code);
    out += vtt ? VttEscaped(row) : row;
    // Closing in reverse order keeps the tags nested, as in "<b><font …>hi</font></b>".
    for (std::size_t i = own.size(); i-- > 0;) out += Close(own[i]);
    // With a single row, row 0 is also the last, so the whole-text codes open and close on it.
    if (k + 1 == parts.size())
      for (std::size_t i = whole.size(); i-- > 0;) out += Close(whole[i]);
    rows.push_back(out);
  }
  return rows;
}

// Nothing is added for zero, and the singular wording is used for exactly 1.
void Count(std::string& notes, std::int64_t n, const char* one, const char* many) {
  if (n != 0) notes += "\r\n" + Text(n) + " " + (n == 1 ? one : many);
}

}  // namespace

ConvertResult ReferenceConvert(std::string_view file, const ConvertCase& c) {
  ConvertResult result;
  std::vector<std::string> lines = ReferenceLines(file);
  const std::string not_subtitle =
      "the original is not a subtitle file that Krel reads (SubRip, WebVTT, ASS/SSA or frame-based): ";
  // A UTF-16 byte-order mark, in either byte order, is refused before anything else is read.
  if (!lines.empty() && (lines[0].rfind("\xFF\xFE", 0) == 0 || lines[0].rfind("\xFE\xFF", 0) == 0)) {
    result.refusal = "the original is UTF-16; save it as UTF-8 first";
    result.frame_based = true;  // a refusal the model knows
    return result;
  }
  // The UTF-8 mark is taken off so that it does not hide the frame-rate line or the first cue, and
  // is put back on the output further down.
  const bool mark = !lines.empty() && lines[0].rfind("\xEF\xBB\xBF", 0) == 0;
  if (mark) lines[0].erase(0, 3);

  // The kind: the frame-rate line as line 1, else the first line that is not blank.
  // A frame-rate line whose rate cannot be used gives way to --fps.
  const std::optional<RateLine> rate_line = lines.empty() ? std::nullopt : ReadRateLine(lines[0]);
  // first skips the frame-rate line so it is never read as a cue, even when its rate is unusable.
  std::optional<Fraction> rate = rate_line ? rate_line->rate.rate : std::nullopt;
  std::size_t first = rate_line ? 1 : 0;
  if (rate) result.rate_text = rate_line->text;
  // An unusable rate on the line gives way to --fps. Without a usable --fps, the refusal quotes
  // the line's own problem, and rate_text becomes --fps as typed.
  if (rate_line && !rate) {
    result.frame_based = true;
    if (c.fps) rate = ReferenceRate(*c.fps);
    if (!rate)
      return result.refusal = "the frame-rate line's rate " + rate_line->text + " " + rate_line->rate.problem, result;
    result.rate_text = *c.fps;
  }
  if (!rate_line) {
    // With no rate line, the first non-blank line decides the kind. If it breaks the line rule,
    // frame_based is false and refusal stays empty: another kind of file.
    std::size_t n = 0;
    while (n < lines.size() && IsBlank(lines[n])) ++n;
    result.frame_based = true;
    if (n == lines.size()) return result.refusal = not_subtitle + "it is empty", result;
    if (!ReferenceIsValidLine(lines[n])) return result.frame_based = false, result;
    if (c.fps) rate = ReferenceRate(*c.fps);
    if (!rate) return result.refusal = "the file has no frame-rate line: give its rate with --fps", result;
    result.rate_text = *c.fps;
  }
  result.frame_based = true;

  std::string out;
  if (c.vtt) out += "WEBVTT\r\n\r\n";
  std::int64_t overlaps = 0, out_of_order = 0, backwards = 0, beyond = 0, other = 0, empty_rows = 0, arrows = 0;
  std::optional<Big> last_start, last_end;
  for (std::size_t i = first; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // Lines that break the rule get an empty Parts, with closed false, and Number gives -1 for
    // digits beyond kTopFrame. Both go to the report numbered from 1, counting the rate line.
    const Parts p = ReferenceIsValidLine(line) ? Split(line) : Parts{};
    const Big start = p.closed ? Number(p.start) : -1, end = p.closed ? Number(p.end) : -1;
    if (start < 0 || end < 0) {
      ++result.errors;
      result.report += "Line " + Text(static_cast<Big>(i + 1)) + ": " + line + "\r\n";
      continue;
    }
    // Comparison is only with the last cue written: reported lines do not move last_start or
    // last_end, which are always set together.
    if (last_start && start < *last_end) ++overlaps;
    if (last_start && start < *last_start) ++out_of_order;
    if (end < start) ++backwards;
    last_start = start;
    last_end = end;
    // Frames become ms at num/den frames a second, rounded half up. Example: frame 1 at 24000/1001
    // is 1001000/24000 ≈ 41.7, so 42 ms.
    const Big start_ms = Round({start * 1000 * rate->den, rate->num}), end_ms = Round({end * 1000 * rate->den, rate->num});
    if (!c.vtt) {
      // 359999999 ms is 99:59:59,999, and start and end each count. Only SubRip cues are counted
      // and numbered, from 1.
      beyond += (start_ms > 359999999) + (end_ms > 359999999);
      out += Text(static_cast<Big>(result.cues.size() + 1)) + "\r\n";
    }
    const char separator = c.vtt ? '.' : ',';
    out += FileClock(start_ms, separator) + " --> " + FileClock(end_ms, separator) + "\r\n";
    // text_comes_back starts true. A blank row, any of <>{} or more than 60000 bytes of text
    // clears it.
    ConvertedCue cue{start, end, p.rest, true};
    if (!p.rest.empty()) {
      for (const std::string& row : Rows(p.rest, c.vtt, other)) {
        // Blank rows are dropped, since an empty line would end the cue early.
        if (IsBlank(row)) {
          ++empty_rows;
          cue.text_comes_back = false;
          continue;
        }
        if (row.find("-->") != std::string::npos) ++arrows;
        out += row + "\r\n";
      }
    }
    if (p.rest.find_first_of("<>{}") != std::string::npos || p.rest.size() > 60000) cue.text_comes_back = false;
    out += "\r\n";
    result.cues.push_back(cue);
  }
  // Not a single cue, not even a damaged one: nothing to convert.
  if (result.cues.empty() && result.errors == 0)
    return result.refusal = "the original cannot be read as frame-based: it ends at line " +
                            Text(static_cast<Big>(lines.size())) + " without a cue",
           result;
  // The mark goes in front of the first line written, when one is.
  result.new_file = mark && !out.empty() ? "\xEF\xBB\xBF" + out : out;
  result.reads_back = arrows == 0;
  // The raw text of every cue is searched, not the rows written out.
  for (const ConvertedCue& cue : result.cues) result.reads_back = result.reads_back && cue.text.find('\x1A') == std::string::npos;
  const Big cues = static_cast<Big>(result.cues.size());
  // The rate is named in lowest terms, so 48000/2002 shows as "24000/1001". --fps is named
  // whenever the frame-rate line had no usable rate.
  result.notes = "\r\nconverted " + Text(cues) + (cues == 1 ? " cue" : " cues") + " from frame-based to " +
                 (c.vtt ? "WebVTT" : "SubRip") + " at " + RateName(*rate) + " fps, the rate of " +
                 (rate_line && rate_line->rate.rate ? "the frame-rate line" : "--fps");
  // The notes come in a fixed order, each on its own CR LF line, and only for counts that are not
  // zero.
  Count(result.notes, overlaps, "cue overlaps the cue before, written as it is",
        "cues overlap the cue before, written as they are");
  Count(result.notes, out_of_order, "cue starts before the cue before, written as it is",
        "cues start before the cue before, written as they are");
  Count(result.notes, backwards, "cue ends before it starts, written as it is",
        "cues end before they start, written as they are");
  Count(result.notes, beyond, "time beyond 99:59:59,999, written with more hour digits",
        "times beyond 99:59:59,999, written with more hour digits");
  Count(result.notes, other, "other style code kept as it stands", "other style codes kept as they stand");
  Count(result.notes, empty_rows, "empty text row left out: an empty line would end the cue",
        "empty text rows left out: an empty line would end the cue");
  Count(result.notes, arrows, "text row holds -->, which a reader may take for a time line",
        "text rows hold -->, which a reader may take for a time line");
  return result;
}

}  // namespace krel::model
