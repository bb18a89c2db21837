// Lines with their numbers, from any source of lines: the original's reader,
// the lines held from a stream, or the two one after the other. Every
// command reads the original through this one loop, so that a line's number
// is counted in one place, from 1, as the report counts it.
#pragma once

#include <cstdint>
#include <string_view>

#include "frame_groups.h"
#include "held_lines.h"
#include "krel/file_head.h"
#include "krel/line_rule.h"

namespace krel::detail {

// How line 1 is read: as it stands, mark and all, as check and generate
// judge it; or as the file's head, its mark taken off and its frame-rate
// line read, as the timing commands, info and the window take it.
enum class FirstLine { AsItStands, Head };

template <class Source>
class NumberedLines {
 public:
  NumberedLines(Source& source, FirstLine first) noexcept : source_(source), first_(first) {}

  // Reads the next line; false at the end of the input. Throws as the
  // source throws.
  bool Next() {
    if (source_.AtEnd()) return false;
    text_ = source_.ReadLine();
    if (++number_ == 1 && first_ == FirstLine::Head) head_ = TakeFileHead(text_);
    return true;
  }

  // The line read last and its number, which is also the count of lines
  // read; the view stays valid until the next call of Next().
  std::int64_t number() const noexcept { return number_; }
  std::string_view text() const noexcept { return text_; }
  // Once line 1 is read as the head: its mark and frame-rate line.
  const FileHead& head() const noexcept { return head_; }
  // Whether the line read last is the frame-rate line, which is no subtitle.
  bool AtRateLine() const noexcept { return number_ == 1 && head_.rate_line.has_value(); }

  Source& source() noexcept { return source_; }

 private:
  Source& source_;
  FirstLine first_;
  std::int64_t number_ = 0;
  std::string_view text_;
  FileHead head_;
};

// A source whose lines are also held, when hold is given, for a second
// reading of a stream.
template <class Source>
struct HoldingLines {
  Source& source;
  HeldLines* hold;
  bool AtEnd() { return source.AtEnd(); }
  std::string_view ReadLine() {
    const std::string_view line = source.ReadLine();
    if (hold != nullptr) hold->Append(line);
    return line;
  }
};

// The held lines, then the rest of the stream they were read from.
template <class Rest>
struct ReplayedLines {
  HeldLines& held;
  Rest& rest;
  bool AtEnd() { return held.AtEnd() && rest.AtEnd(); }
  std::string_view ReadLine() { return held.AtEnd() ? rest.ReadLine() : held.ReadLine(); }
};

// The reading loop of the commands that rewrite the original line by line:
// line 1's head first to FirstLine (true when it took the line), then each
// well-formed line to Subtitle and each malformed one to Malformed, until
// Refused(). A reader that has GoOn(lines) is asked it before each line, and
// false stops the reading. A reader that has Ordinary is given the usual
// line, both groups short and closed, as it was read, for Subtitle to read
// only the others. How many lines were read.
template <class Source, class Reader>
std::int64_t ReadOriginalLines(Source& source, Reader& reader) {
  NumberedLines lines(source, FirstLine::Head);
  std::int32_t start, end;
  std::string_view rest;
  while (!reader.Refused() && lines.Next()) {
    if constexpr (requires { reader.GoOn(lines); }) {
      if (!reader.GoOn(lines)) break;
    }
    if (lines.number() == 1 && reader.FirstLine(lines.head(), lines.text())) continue;
    if (reader.Refused()) break;
    if constexpr (requires { reader.Ordinary(lines.number(), lines.text(), start, end, rest); }) {
      if (ReadOrdinaryLine(lines.text(), start, end, rest)) {
        reader.Ordinary(lines.number(), lines.text(), start, end, rest);
        continue;
      }
    }
    if (IsValidLine(lines.text()))
      reader.Subtitle(lines.number(), lines.text());
    else
      reader.Malformed(lines.number(), lines.text());
  }
  return lines.number();
}

}  // namespace krel::detail
