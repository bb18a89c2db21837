// SubRip and WebVTT: blocks parted by blank lines, each an optional number
// or identifier line, a time line "START --> END", and the text lines.
#include <optional>

#include "cue_format.h"
#include "krel/subtitle_times.h"
#include "text_blanks.h"

namespace krel::detail {
namespace {

enum class Dialect { SubRip, WebVTT };

// WebVTT's blocks that hold no cue: a comment, a style sheet, a region.
bool IsVttNonCueBlock(std::string_view line) noexcept {
  for (std::string_view word : {std::string_view("NOTE"), std::string_view("STYLE"), std::string_view("REGION")})
    if (line.substr(0, word.size()) == word && (line.size() == word.size() || IsBlank(line[word.size()])))
      return true;
  return false;
}

class TimedBlocks final : public CueFormat {
 public:
  explicit TimedBlocks(Dialect dialect) : dialect_(dialect) {}

  bool Take(std::int64_t number, std::string_view line, CueBuild& build) override {
    Release(build);
    const bool first = first_;
    first_ = false;
    if (IsBlankLine(line)) {
      previous_number_ = 0;
      const State was = state_;
      state_ = State::Between;
      if (was == State::AfterId) build.Damaged(id_line_, id_text_);
      return was == State::InCue && HandOut(build);
    }
    // A time line always starts a cue, even where a blank line is missing
    // before it, as players read such files.
    if (line.find("-->") != std::string_view::npos) return TimeLine(number, line, build);

    const bool cue_number = dialect_ == Dialect::SubRip && IsCueNumber(line);
    switch (state_) {
      case State::Between:
        if (dialect_ == Dialect::WebVTT && ((first && IsVttHeader(line)) || IsVttNonCueBlock(line))) {
          state_ = State::Skip;
        } else {
          id_line_ = number;
          // Held only to be reported: its view ends with the next line.
          if (build.sink != nullptr) id_text_.assign(line);
          state_ = State::AfterId;
        }
        break;
      case State::AfterId:  // the line where the time was to be
        build.Damaged(number, line);
        state_ = State::Skip;
        break;
      case State::InCue:
        if (build.text.Append(line)) last_text_line_ = number;
        break;
      case State::Skip:
        break;
    }
    previous_number_ = cue_number ? number : 0;
    return false;
  }

  bool Finish(CueBuild& build) override {
    Release(build);
    const State was = state_;
    state_ = State::Between;
    if (was == State::AfterId) build.Damaged(id_line_, id_text_);
    return was == State::InCue && HandOut(build);
  }

 private:
  enum class State { Between, AfterId, InCue, Skip };

  // The text of a cue handed out is no longer needed once the next line comes.
  void Release(CueBuild& build) noexcept {
    if (!handed_out_) return;
    handed_out_ = false;
    build.text.Clear();
  }

  bool HandOut(CueBuild& build) noexcept {
    build.cue.start = current_.start;
    build.cue.end = current_.end;
    build.cue.line = current_line_;
    build.cue.text_line = time_line_ + 1;
    build.cue.settings = settings_;
    handed_out_ = true;
    return true;
  }

  // Ends the cue in progress, if any, and starts the next one.
  bool TimeLine(std::int64_t number, std::string_view line, CueBuild& build) {
    std::int64_t start_line = number;
    if (state_ == State::AfterId) start_line = id_line_;
    if (dialect_ == Dialect::SubRip && previous_number_ == number - 1 && previous_number_ != 0) {
      // The cue number of a cue whose blank line is missing, not text.
      start_line = previous_number_;
      if (state_ == State::InCue && last_text_line_ == previous_number_) build.text.DropLast();
    }
    const bool ends_cue = state_ == State::InCue;
    if (ends_cue) HandOut(build);
    previous_number_ = 0;
    const std::optional<TimeRange> times =
        dialect_ == Dialect::SubRip ? ParseSubRipTimeLine(line) : ParseVttTimeLine(line);
    if (times) {
      current_ = *times;
      current_line_ = start_line;
      time_line_ = number;
      settings_ = HasSettings(line);
      state_ = State::InCue;
    } else {
      build.Damaged(number, line);
      state_ = State::Skip;
    }
    return ends_cue;
  }

  // Whether anything follows the end time of a time line that was read.
  static bool HasSettings(std::string_view line) noexcept {
    std::string_view after = TrimBlanks(line.substr(line.find("-->") + 3));
    std::size_t end = 0;
    while (end < after.size() && !IsBlank(after[end])) ++end;
    return !TrimBlanks(after.substr(end)).empty();
  }

  Dialect dialect_;
  State state_ = State::Between;
  bool first_ = true;
  bool handed_out_ = false;
  std::int64_t id_line_ = 0;
  std::int64_t previous_number_ = 0;  // the line just before, when it is a cue number
  std::int64_t last_text_line_ = 0;
  TimeRange current_;
  std::int64_t current_line_ = 0;
  std::int64_t time_line_ = 0;
  bool settings_ = false;
  std::string id_text_;
};

}  // namespace

bool IsCueNumber(std::string_view line) noexcept {
  line = TrimBlanks(line);
  if (line.empty() || line.size() > 20) return false;
  for (char c : line)
    if (!IsDigit(c)) return false;
  return true;
}

bool IsVttHeader(std::string_view line) noexcept { return line.substr(0, 6) == "WEBVTT"; }

std::unique_ptr<CueFormat> SubRipCues() { return std::make_unique<TimedBlocks>(Dialect::SubRip); }
std::unique_ptr<CueFormat> VttCues() { return std::make_unique<TimedBlocks>(Dialect::WebVTT); }

}  // namespace krel::detail
