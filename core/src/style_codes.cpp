// Style codes and tags across the subtitle formats.
#include "style_codes.h"

#include "text_blanks.h"

namespace krel::detail {
namespace {

bool IsHex(char c) noexcept { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsLetter(char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The at <= size check keeps substr from throwing when at runs past the end; at equal to size
// leaves an empty tail.
bool StartsWithNoCaseAt(std::string_view text, std::size_t at, std::string_view lower) noexcept {
  return at <= text.size() && StartsWithNoCase(text.substr(at), lower);
}

bool EndsWithNoCase(std::string_view text, std::string_view lower) noexcept {
  return text.size() >= lower.size() && EqualsNoCase(text.substr(text.size() - lower.size()), lower);
}

// A plain left-to-right scan that returns the first match, so an empty lower matches at 0.
std::size_t FindNoCase(std::string_view text, std::string_view lower) noexcept {
  for (std::size_t at = 0; at + lower.size() <= text.size(); ++at)
    if (StartsWithNoCaseAt(text, at, lower)) return at;
  return std::string_view::npos;
}

// --- MicroDVD codes ---

// One of the four codes at the start of text: its length, or 0.
std::size_t ReadMicroDvdCode(std::string_view text, StyleCode& code, bool& whole) noexcept {
  // Five characters is the shortest code, "{y:i}", so text[1], text[2], text[3] and text[4] can be
  // read once that length is checked. An upper-case kind marks a code for the whole line. The
  // style letter must be lower case. For example, "{Y:b}" gives style b, whole true and length 5.
  // "{c:$0000FF}" gives style c, the six digits as written and length 11.
  if (text.size() < 5 || text[0] != '{' || text[2] != ':') return 0;
  const char kind = text[1];
  if ((kind == 'y' || kind == 'Y') && (text[3] == 'i' || text[3] == 'b' || text[3] == 'u') && text[4] == '}') {
    code = {text[3], {}};
    whole = kind == 'Y';
    return 5;
  }
  if ((kind == 'c' || kind == 'C') && text.size() >= 11 && text[3] == '$' && text[10] == '}') {
    code.style = 'c';
    for (std::size_t i = 0; i < 6; ++i) {
      // Returning 0 here leaves code partly written; the caller uses code only when the length is
      // nonzero.
      if (!IsHex(text[4 + i])) return 0;
      code.bgr[i] = text[4 + i];
    }
    whole = kind == 'C';
    return 11;
  }
  return 0;
}

// The inverse of ReadMicroDvdCode: whole picks the upper-case kind.
void AppendMicroDvdCode(std::string& out, const StyleCode& code, bool whole) {
  if (code.style == 'c') {
    out += whole ? "{C:$" : "{c:$";
    out.append(code.bgr.data(), code.bgr.size());
    out += '}';
    return;
  }
  out += whole ? "{Y:" : "{y:";
  out += code.style;
  out += '}';
}

// How many MicroDVD control codes, "{" a letter ":" ... "}", the text holds.
std::int64_t CountMicroDvdCodes(std::string_view text) noexcept {
  std::int64_t count = 0;
  // After a code is counted, the search resumes past its '}', so a '{' inside it is not counted
  // again. A '{' without a letter and ':' after it is skipped, and an unclosed one ends the count:
  // "{x:1} {y:" counts 1.
  for (std::size_t at = text.find('{'); at != std::string_view::npos; at = text.find('{', at + 1)) {
    if (at + 2 >= text.size() || !IsLetter(text[at + 1]) || text[at + 2] != ':') continue;
    const std::size_t close = text.find('}', at);
    if (close == std::string_view::npos) break;
    ++count;
    at = close;
  }
  return count;
}

// --- SubRip and WebVTT tags ---

std::string_view CloseTag(const StyleCode& code) noexcept {
  // Every style other than i, b and u is the colour, which closes as a font tag.
  switch (code.style) {
    case 'i': return "</i>";
    case 'b': return "</b>";
    case 'u': return "</u>";
    default: return "</font>";
  }
}

void AppendOpenTag(std::string& out, const StyleCode& code) {
  if (code.style != 'c') {
    out += '<';
    out += code.style;
    out += '>';
    return;
  }
  // MicroDVD writes blue first, HTML red first.
  out += "<font color=\"#";
  // bgr holds BBGGRR, so the pairs at 4, 2 and 0 give RRGGBB: a bgr of "FF0000" writes "#0000FF".
  out.append(&code.bgr[4], 2);
  out.append(&code.bgr[2], 2);
  out.append(&code.bgr[0], 2);
  out += "\">";
}

// <i>, <b>, <u> or <font color="#RRGGBB"> (the quotes may be single or
// left out) at the start of text, in any case: its length, or 0.
std::size_t ReadOpenTag(std::string_view text, StyleCode& code) noexcept {
  // The short tags take their letter in either case and store it lowered, so "<I>" gives 'i'.
  if (text.size() >= 3 && text[0] == '<' && text[2] == '>') {
    const char style = LowerAscii(text[1]);
    if (style != 'i' && style != 'b' && style != 'u') return 0;
    code = {style, {}};
    return 3;
  }
  constexpr std::string_view kFont = "<font color=";
  if (!StartsWithNoCase(text, kFont)) return 0;
  std::size_t at = kFont.size();
  // The quote is optional, but one that opens must close with the same character.
  const char quote = at < text.size() && (text[at] == '"' || text[at] == '\'') ? text[at++] : 0;
  if (at + 7 > text.size() || text[at] != '#') return 0;
  const std::string_view rgb = text.substr(at + 1, 6);
  for (char c : rgb)
    if (!IsHex(c)) return 0;
  at += 7;
  if (quote != 0 && (at >= text.size() || text[at++] != quote)) return 0;
  if (at >= text.size() || text[at] != '>') return 0;
  code.style = 'c';
  // The reverse of AppendOpenTag's order: an rgb of "112233" becomes a bgr of "332211".
  for (std::size_t i = 0; i < 2; ++i) {
    code.bgr[i] = rgb[4 + i];
    code.bgr[2 + i] = rgb[2 + i];
    code.bgr[4 + i] = rgb[i];
  }
  // The length counts the '>'. For example, <font color="#112233"> has 12 characters of prefix,
  // the quote, '#' and six digits, the closing quote and '>', so it returns 22.
  return at + 1;
}

// How many tags ('<' then a letter, '/' or a digit, up to '>') and
// override blocks ("{\" up to '}') the text holds.
std::int64_t CountTags(std::string_view text) noexcept {
  std::int64_t count = 0;
  // A '<' followed by a space, as in "a < b", is not a tag. After a count the scan resumes past
  // the close, and an unclosed tag ends the count.
  for (std::size_t at = 0; at + 1 < text.size(); ++at) {
    const char next = text[at + 1];
    char close = 0;
    if (text[at] == '<' && (IsLetter(next) || IsDigit(next) || next == '/')) close = '>';
    if (text[at] == '{' && next == '\\') close = '}';
    if (close == 0) continue;
    const std::size_t end = text.find(close, at + 1);
    if (end == std::string_view::npos) break;
    ++count;
    at = end;
  }
  return count;
}

void AppendVttEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out += c;
  }
}

void AppendVttUnescaped(std::string& out, std::string_view text) {
  struct Reference {
    std::string_view name;
    char byte;
  };
  // Only these three references are turned back. Any other, such as "&nbsp;", stays as written.
  constexpr Reference kReferences[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}};
  for (std::size_t at = 0; at < text.size(); ++at) {
    bool replaced = false;
    for (const Reference& r : kReferences) {
      if (text.substr(at, r.name.size()) != r.name) continue;
      out += r.byte;
      // The scan resumes after the replaced reference, so "&amp;lt;" becomes "&lt;" and not "<".
      at += r.name.size() - 1;
      replaced = true;
      break;
    }
    if (!replaced) out += text[at];
  }
}

// A tag that opens text and its close that ends it, with no other close of
// its kind between them: its code, and the text between them.
bool PeelTag(std::string_view& text, StyleCode& code) noexcept {
  // For example, "<i>a</i>" becomes "a". "<i>a</i><i>b</i>" is left whole, because its inner text
  // holds "</i>". The length check stops the open and close tags from overlapping, as in "<i>"
  // alone.
  const std::size_t open = ReadOpenTag(text, code);
  if (open == 0) return false;
  const std::string_view close = CloseTag(code);
  if (text.size() < open + close.size() || !EndsWithNoCase(text, close)) return false;
  const std::string_view inner = text.substr(open, text.size() - open - close.size());
  if (FindNoCase(inner, close) != std::string_view::npos) return false;
  text = inner;
  return true;
}

// --- ASS/SSA override codes ---

// The tags of an override block "\i1\b1": each between two backslashes.
template <class Each>
void ForEachAssTag(std::string_view block, Each each) {
  // Text before the first backslash is ignored, and two backslashes in a row yield an empty tag;
  // "\i1\b1" gives "i1" and then "b1".
  std::size_t at = block.find('\\');
  while (at != std::string_view::npos) {
    const std::size_t next = block.find('\\', at + 1);
    each(block.substr(at + 1, next == std::string_view::npos ? std::string_view::npos : next - at - 1));
    at = next;
  }
}

// i1, b1, u1, or c&HBBGGRR& / 1c&HBBGGRR& (one to six digits, the closing
// '&' optional): a style set.
bool ReadAssOn(std::string_view tag, StyleCode& code) noexcept {
  if (tag == "i1" || tag == "b1" || tag == "u1") {
    code = {tag[0], {}};
    return true;
  }
  // "1c" is taken as "c"; the 'H' may be either case, but i1, b1 and u1 must be lower case.
  if (tag.substr(0, 2) == "1c") tag.remove_prefix(1);
  if (tag.substr(0, 3) != "c&H" && tag.substr(0, 3) != "c&h") return false;
  std::string_view digits = tag.substr(3);
  if (!digits.empty() && digits.back() == '&') digits.remove_suffix(1);
  if (digits.empty() || digits.size() > 6) return false;
  code.style = 'c';
  // Fewer than six digits are right-aligned over zeros, so "c&HFF&" gives a bgr of "0000FF".
  code.bgr.fill('0');
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (!IsHex(digits[i])) return false;
    code.bgr[6 - digits.size() + i] = digits[i];
  }
  return true;
}

// The style a reset tag ends: i0, b0, u0, c or 1c; 'r' for \r, which ends them all.
char ReadAssReset(std::string_view tag) noexcept {
  if (tag == "i0" || tag == "b0" || tag == "u0") return tag[0];
  if (tag == "c" || tag == "1c") return 'c';
  if (tag == "r") return 'r';
  return 0;
}

// Whether a tag touches the style: sets it, resets it, or resets everything.
bool TouchesStyle(std::string_view tag, char style) noexcept {
  // Any tag starting with 'r' counts, such as "r" or "rStyle". A letter style is touched only by
  // the letter alone or the letter followed by a digit: "i1" and "i0" touch 'i', but "bord2" does
  // not touch 'b'.
  if (!tag.empty() && tag[0] == 'r') return true;
  if (tag.substr(0, 2) == "1c") tag.remove_prefix(1);
  if (style == 'c') return tag == "c" || tag.substr(0, 2) == "c&";
  return !tag.empty() && tag[0] == style && (tag.size() == 1 || IsDigit(tag[1]));
}

// The override block "{...}" at text[at], its end past '}', or npos.
std::size_t BlockEnd(std::string_view text, std::size_t at) noexcept {
  // The first '}' after at ends the block, whatever '{' lies between.
  if (at >= text.size() || text[at] != '{') return std::string_view::npos;
  const std::size_t close = text.find('}', at);
  return close == std::string_view::npos ? close : close + 1;
}

// Blocks and the \n and \h escapes are counted separately: "{\i1}a\nb" counts 2.
std::int64_t CountBlocks(std::string_view text) noexcept {
  std::int64_t count = 0;
  for (std::size_t at = text.find('{'); at != std::string_view::npos; at = text.find('{', at + 1)) {
    const std::size_t end = BlockEnd(text, at);
    if (end == std::string_view::npos) break;
    ++count;
    at = end - 1;
  }
  // \n and \h stand in a frame-based text as they are.
  for (std::string_view escape : {std::string_view("\\n"), std::string_view("\\h")})
    for (std::size_t at = text.find(escape); at != std::string_view::npos; at = text.find(escape, at + 2)) ++count;
  return count;
}

bool AnyTouches(std::string_view text, const std::vector<StyleCode>& codes) {
  bool touched = false;
  // The scan stops at the first touching tag, or at a block with no close; end - at - 2 strips the
  // braces.
  for (std::size_t at = text.find('{'); at != std::string_view::npos && !touched; at = text.find('{', at + 1)) {
    const std::size_t end = BlockEnd(text, at);
    if (end == std::string_view::npos) break;
    ForEachAssTag(text.substr(at + 1, end - at - 2), [&](std::string_view tag) {
      for (const StyleCode& code : codes) touched = touched || TouchesStyle(tag, code.style);
    });
  }
  return touched;
}

// The codes of the blocks that open a row, as long as each holds only styles
// set; where they end.
std::size_t LeadingOnBlocks(std::string_view row, std::vector<StyleCode>& codes) {
  // Blocks are consumed while each holds at least one tag and every tag sets a style. The codes of
  // a block that fails are dropped, and that block stays in the row. For example, "{\i1}{\b1}x"
  // gives i and b and returns 10, while "{\i1\pos(1,2)}x" returns 0. A block with no backslash
  // adds no code and stops the loop.
  std::size_t at = 0;
  for (std::size_t end; (end = BlockEnd(row, at)) != std::string_view::npos; at = end) {
    bool all = true;
    const std::size_t before = codes.size();
    ForEachAssTag(row.substr(at + 1, end - at - 2), [&](std::string_view tag) {
      StyleCode code;
      if (all && ReadAssOn(tag, code)) codes.push_back(code);
      else all = false;
    });
    if (!all || codes.size() == before) {
      codes.resize(before);
      break;
    }
  }
  return at;
}

// Whether the row ends with blocks that reset exactly the codes' styles;
// where those blocks begin.
bool TrailingResets(std::string_view row, std::size_t from, const std::vector<StyleCode>& codes, std::size_t& begin) {
  begin = row.size();
  unsigned reset = 0, wanted = 0;
  // Bits: i is 1, b is 2, u is 4 and c is 8; \r stands for all four, 15.
  auto bit = [](char style) { return style == 'i' ? 1u : style == 'b' ? 2u : style == 'u' ? 4u : 8u; };
  for (const StyleCode& code : codes) wanted |= bit(code.style);
  // The row is walked backward over the blocks that end it; each must hold only resets and must
  // not reach before from.
  while (begin > from && row[begin - 1] == '}') {
    const std::size_t open = row.rfind('{', begin - 1);
    if (open == std::string_view::npos || open < from) break;
    bool all = true;
    unsigned these = 0;
    ForEachAssTag(row.substr(open + 1, begin - open - 2), [&](std::string_view tag) {
      const char style = ReadAssReset(tag);
      if (style == 0) all = false;
      // bit turns any other character, 0 included, into 8, but a 0 has already failed the block
      // through all.
      these |= style == 'r' ? 15u : bit(style);
    });
    if (!all || these == 0) break;
    reset |= these;
    begin = open;
  }
  // The resets must cover the wanted styles and be exactly them or a \r. With i wanted, "{\i0}"
  // passes, but "{\i0\b0}" (3) does not.
  return reset != 0 && (reset & wanted) == wanted && (reset == wanted || reset == 15u);
}

}  // namespace

void StyleCodes::FrameTextToTags(std::string_view text, bool vtt, std::vector<std::string>& rows) {
  // One row per '|', plus one.
  std::size_t count = 1;
  for (char c : text) count += c == '|';
  rows.resize(count);
  line_codes_.clear();
  std::size_t k = 0;
  for (std::size_t begin = 0;; ++k) {
    const std::size_t bar = text.find('|', begin);
    std::string_view row = text.substr(begin, bar == std::string_view::npos ? std::string_view::npos : bar - begin);
    row_codes_.clear();
    StyleCode code;
    bool whole = false;
    while (std::size_t length = ReadMicroDvdCode(row, code, whole)) {
      // A whole-line code on a later row stops the reading. It stays in the text and is counted
      // with the other codes.
      if (whole && k != 0) break;  // the whole line's codes stand in front of it
      (whole ? line_codes_ : row_codes_).push_back(code);
      row.remove_prefix(length);
    }
    other_codes += CountMicroDvdCodes(row);
    std::string& out = rows[k];
    out.clear();
    // The whole line's codes open at the start of row 0 and close, in reverse order, after the
    // last row. For example, "{Y:i}a|{y:b}b" gives "<i>a" and "<b>b</b></i>".
    if (k == 0)
      for (const StyleCode& c : line_codes_) AppendOpenTag(out, c);
    for (const StyleCode& c : row_codes_) AppendOpenTag(out, c);
    if (vtt) AppendVttEscaped(out, row);
    else out.append(row);
    // Closed in reverse so that the tags nest.
    for (auto c = row_codes_.rbegin(); c != row_codes_.rend(); ++c) out += CloseTag(*c);
    if (bar == std::string_view::npos) {
      for (auto c = line_codes_.rbegin(); c != line_codes_.rend(); ++c) out += CloseTag(*c);
      return;
    }
    begin = bar + 1;
  }
}

void StyleCodes::TagsToFrameText(std::span<const std::string_view> rows, bool vtt, std::string& text) {
  text.clear();
  rows_.assign(rows.begin(), rows.end());
  const std::size_t n = rows_.size();
  line_codes_.clear();
  // At least two rows are needed. A tag that opens the first row and closes the last becomes a
  // whole-line code, provided its close appears nowhere between. The loop repeats for nested tags,
  // so "<i><b>a" and "b</b></i>" give i and then b.
  while (n >= 2) {
    StyleCode code;
    const std::size_t open = ReadOpenTag(rows_.front(), code);
    const std::string_view close = CloseTag(code);
    if (open == 0 || !EndsWithNoCase(rows_.back(), close)) break;
    const std::string_view first = rows_.front().substr(open);
    const std::string_view last = rows_.back().substr(0, rows_.back().size() - close.size());
    bool inside = FindNoCase(first, close) != std::string_view::npos || FindNoCase(last, close) != std::string_view::npos;
    for (std::size_t k = 1; k + 1 < n && !inside; ++k) inside = FindNoCase(rows_[k], close) != std::string_view::npos;
    if (inside) break;
    rows_.front() = first;
    rows_.back() = last;
    line_codes_.push_back(code);
  }
  for (const StyleCode& code : line_codes_) AppendMicroDvdCode(text, code, true);
  for (std::size_t k = 0; k < n; ++k) {
    std::string_view row = rows_[k];
    StyleCode code;
    while (PeelTag(row, code)) AppendMicroDvdCode(text, code, false);
    other_codes += CountTags(row);
    if (vtt) AppendVttUnescaped(text, row);
    else text.append(row);
    if (k + 1 < n) text += '|';
  }
}

void StyleCodes::AssToFrameText(std::string_view text, std::string& out) {
  out.clear();
  rows_.clear();
  // Rows are split at the hard breaks \N.
  for (std::size_t begin = 0;;) {
    const std::size_t hard = text.find("\\N", begin);
    rows_.push_back(text.substr(begin, hard == std::string_view::npos ? std::string_view::npos : hard - begin));
    if (hard == std::string_view::npos) break;
    begin = hard + 2;
  }
  const std::size_t n = rows_.size();
  line_codes_.clear();
  std::string& body = body_;  // the rows after the line's codes
  body.clear();
  for (std::size_t k = 0; k < n; ++k) {
    const std::string_view row = rows_[k];
    row_codes_.clear();
    const std::size_t from = LeadingOnBlocks(row, row_codes_);
    std::size_t to = row.size();
    bool taken = false;
    if (!row_codes_.empty()) {
      std::size_t resets = 0;
      if (TrailingResets(row, from, row_codes_, resets)) {
        // A style set at the row's start and reset at its end becomes a row code, unless a tag
        // between them touches it. For example, "{\i1}a{\i0}" gives "{y:i}a".
        to = resets;  // set and reset within the row
        taken = !AnyTouches(row.substr(from, to - from), row_codes_);
      } else if (k == 0 && n > 1) {
        // Set for the rest of the line: the whole line's, when nothing after changes them.
        taken = !AnyTouches(text.substr(static_cast<std::size_t>(row.data() + from - text.data())), row_codes_);
        if (taken) line_codes_ = row_codes_;
        if (taken) row_codes_.clear();
      } else {
        // Without a reset, only the last row's set runs to the line's end, and so it becomes that
        // row's code.
        taken = k + 1 == n && !AnyTouches(row.substr(from), row_codes_);
      }
    }
    // A row whose codes are not taken keeps its blocks verbatim, and they are counted as other
    // codes.
    if (!taken) {
      row_codes_.clear();
      to = row.size();
    }
    const std::string_view kept = taken ? row.substr(from, to - from) : row;
    other_codes += CountBlocks(kept);
    if (k == 0 && !taken) line_codes_.clear();
    for (const StyleCode& code : row_codes_) AppendMicroDvdCode(body, code, false);
    body.append(kept);
    if (k + 1 < n) body += '|';
  }
  // The whole line's codes are known only after row 0, which is why the rows are gathered in body
  // first.
  for (const StyleCode& code : line_codes_) AppendMicroDvdCode(out, code, true);
  out += body;
}

}  // namespace krel::detail
