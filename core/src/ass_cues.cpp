// ASS/SSA: the Dialogue lines of the [Events] section, their fields in the
// order of its Format line.
#include <optional>

#include "cue_format.h"
#include "krel/subtitle_times.h"
#include "text_blanks.h"

namespace krel::detail {
namespace {

class AssEvents final : public CueFormat {
 public:
  bool Take(std::int64_t number, std::string_view line, CueBuild& build) override {
    const std::string_view trimmed = TrimBlanks(line);
    if (!trimmed.empty() && trimmed.front() == '[') {
      in_events_ = EqualsNoCase(trimmed, "[events]");
      return false;
    }
    if (!in_events_) return false;
    if (StartsWithNoCase(trimmed, "format:")) {
      ReadFormat(trimmed.substr(7));
      return false;
    }
    // Comment, Picture, Sound, Movie and Command lines hold no cue.
    if (!StartsWithNoCase(trimmed, "dialogue:")) return false;

    std::string_view rest = line.substr(line.find(':') + 1);
    std::optional<std::int64_t> start, end;
    std::string_view text;
    for (std::size_t field = 0; field < fields_; ++field) {
      std::string_view value = rest;  // the last field takes the rest, commas and all
      if (field + 1 < fields_) {
        const std::size_t comma = rest.find(',');
        if (comma == std::string_view::npos) break;
        value = rest.substr(0, comma);
        rest.remove_prefix(comma + 1);
      }
      if (field == start_) start = ParseAssTime(TrimBlanks(value));
      if (field == end_) end = ParseAssTime(TrimBlanks(value));
      if (field == text_) text = value;
    }
    if (!start || !end) {
      build.Damaged(number, line);
      return false;
    }
    build.cue.start = *start;
    build.cue.end = *end;
    build.cue.line = build.cue.text_line = number;
    build.text.ViewSingle(text);
    return true;
  }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  void ReadFormat(std::string_view names) noexcept {
    start_ = end_ = text_ = kNone;
    fields_ = 0;
    for (;;) {
      const std::size_t comma = names.find(',');
      const std::string_view name = TrimBlanks(names.substr(0, comma));
      if (EqualsNoCase(name, "start")) start_ = fields_;
      if (EqualsNoCase(name, "end")) end_ = fields_;
      if (EqualsNoCase(name, "text")) text_ = fields_;
      ++fields_;
      if (comma == std::string_view::npos) break;
      names.remove_prefix(comma + 1);
    }
  }

  bool in_events_ = false;
  // Without a Format line, the fields of ASS and of SSA v4 alike:
  // Layer or Marked, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text.
  std::size_t fields_ = 10, start_ = 1, end_ = 2, text_ = 9;
};

}  // namespace

bool IsAssSection(std::string_view line) noexcept {
  line = TrimBlanks(line);
  for (std::string_view name : {"[script info]", "[v4+ styles]", "[v4 styles]", "[events]"})
    if (EqualsNoCase(line, name)) return true;
  return false;
}

std::unique_ptr<CueFormat> AssCues() { return std::make_unique<AssEvents>(); }

}  // namespace krel::detail
