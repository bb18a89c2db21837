// Styles across the formats that convert writes: the MicroDVD codes of a
// frame-based text ({y:i} {y:b} {y:u} {c:$BBGGRR} for one row, {Y:i} ...
// {C:$BBGGRR} for every row of the line) and the tags of SubRip and WebVTT
// (<i> <b> <u> <font color="#RRGGBB">), both ways; and the override codes of
// ASS/SSA into MicroDVD ones. Only the codes at the edges of a row or of the
// whole text are turned; every other code stays as it stands and is counted.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace krel::detail {

// One style: 'i', 'b', 'u', or 'c' with a colour as MicroDVD writes it.
struct StyleCode {
  char style = 'i';
  std::array<char, 6> bgr{};  // 'c': six hexadecimal digits, blue first
  friend bool operator==(const StyleCode&, const StyleCode&) = default;
};

class StyleCodes {
 public:
  // Codes of other kinds, or in other places, kept as they stand.
  std::int64_t other_codes = 0;

  // A frame-based text, its rows parted by '|', as the text lines of a
  // SubRip or WebVTT cue; for WebVTT the text is escaped (&amp; &lt; &gt;)
  // so that it reads back as it stands. rows is resized and reused.
  void FrameTextToTags(std::string_view text, bool vtt, std::vector<std::string>& rows);

  // The text lines of a SubRip or WebVTT cue as one frame-based text: a tag
  // that opens a row and closes it becomes that row's code, one that opens
  // the first of several rows and closes the last the whole line's.
  // WebVTT's &amp; &lt; &gt; are read back into their bytes.
  void TagsToFrameText(std::span<const std::string_view> rows, bool vtt, std::string& text);

  // An ASS/SSA text as a frame-based one: \N parts rows; {\i1} {\b1} {\u1}
  // {\c&HBBGGRR&} at the start of a row become codes: a row's own when they
  // are reset at its end ({\i0}) or it is the last row, the whole line's
  // when they open the first of several rows and are never changed again.
  void AssToFrameText(std::string_view text, std::string& out);

 private:
  std::vector<std::string_view> rows_;
  std::vector<StyleCode> line_codes_, row_codes_;
  std::string body_;
};

}  // namespace krel::detail
