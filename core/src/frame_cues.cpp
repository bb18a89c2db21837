// Frame-based cues: one {start}{end}text line each, at a known rate.
#include <optional>

#include "cue_format.h"
#include "frame_groups.h"
#include "krel/decimal_number.h"
#include "krel/line_rule.h"
#include "text_blanks.h"

namespace krel::detail {
namespace {

class FrameLines final : public CueFormat {
 public:
  FrameLines(Rate rate, bool strict) : den_(rate.den), strict_(strict) {}

  bool Take(std::int64_t number, std::string_view line, CueBuild& build) override {
    if (!strict_ && IsBlankLine(line)) return false;
    std::optional<std::int32_t> start, end;
    FrameGroups groups;
    if (IsValidLine(line)) {
      groups = ReadFrameGroups(line);
      if (groups.closed) {
        start = ParseFrameNumber(groups.start);
        end = ParseFrameNumber(groups.end);
      }
    }
    if (!start || !end) {
      build.Damaged(number, line);
      return false;
    }
    // Exact: a frame at num/den fps lasts den ticks of 1/num s.
    build.cue.start = std::int64_t{*start} * den_;
    build.cue.end = std::int64_t{*end} * den_;
    build.cue.line = build.cue.text_line = number;
    build.text.ViewSingle(groups.rest);
    return true;
  }

 private:
  std::int64_t den_;
  bool strict_;
};

}  // namespace

std::unique_ptr<CueFormat> FrameCues(Rate rate, bool strict) { return std::make_unique<FrameLines>(rate, strict); }

}  // namespace krel::detail
