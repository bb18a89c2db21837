// What the reader of each subtitle format shares with the cue reader: the
// cue being built, its text, the counts, and one line at a time in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "krel/frame_rate.h"
#include "krel/subtitle_cues.h"

namespace krel::detail {

// A cue's text: lines copied into one reused buffer (SubRip, WebVTT, whose
// text spans lines), or one line viewed where the line reader holds it.
class CueText {
 public:
  void Clear() noexcept;
  // Copies the line; false when it does not fit within kMaxCueText, which
  // cuts the text there: nothing more is kept until Clear().
  bool Append(std::string_view line);
  void DropLast() noexcept;
  void ViewSingle(std::string_view line);
  std::span<const std::string_view> Lines();
  bool cut() const noexcept { return cut_; }

 private:
  std::string bytes_;
  std::vector<std::size_t> ends_;  // of each line in bytes_
  std::vector<std::string_view> views_;
  bool single_ = false;
  bool cut_ = false;
};

struct CueBuild {
  Cue cue;
  CueText text;
  CueCounts counts;
  DamageSink* sink = nullptr;  // told of each damaged line, with its text
  void Damaged(std::int64_t line, std::string_view line_text) {
    if (counts.damaged++ == 0) counts.first_damaged_line = line;
    if (sink != nullptr) sink->Damaged(line, line_text);
  }
};

class CueFormat {
 public:
  virtual ~CueFormat() = default;
  // One line; true when it completes a cue, whose times and line are then in
  // build.cue and its text in build.text.
  virtual bool Take(std::int64_t number, std::string_view line, CueBuild& build) = 0;
  // At the end of the input: true when it completes a last cue.
  virtual bool Finish(CueBuild& /*build*/) { return false; }
};

std::unique_ptr<CueFormat> SubRipCues();
std::unique_ptr<CueFormat> VttCues();
std::unique_ptr<CueFormat> AssCues();
// Strict, for an original: a blank line is damaged as any malformed one.
std::unique_ptr<CueFormat> FrameCues(Rate rate, bool strict = false);

// The lines that tell a kind.
// One to 20 digits, blanks around them allowed.
bool IsCueNumber(std::string_view line) noexcept;
// "WEBVTT" at the start.
bool IsVttHeader(std::string_view line) noexcept;
// [Script Info], [V4+ Styles], [V4 Styles] or [Events], in any case, blanks around allowed.
bool IsAssSection(std::string_view line) noexcept;

}  // namespace krel::detail
