// The tidy command: each subtitle line waits until the next one's start is
// known, then its end is tidied and it is written, with the lines that came
// between them.
#include "krel/tidy.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "decimal.h"
#include "frame_groups.h"
#include "krel/decimal_number.h"
#include "krel/file_head.h"
#include "krel/frame_number.h"
#include "krel/line_reader.h"
#include "krel/messages.h"
#include "krel/timing_steps.h"
#include "new_file.h"
#include "numbered_lines.h"
#include "original_file.h"

namespace krel {
namespace {

constexpr std::int64_t kMaxFrame = kMaxFrameNumber;

class Tidier {
 public:
  Tidier(const TidyRequest& request, const std::string& new_path, TidyResult& result)
      : request_(request), result_(result), file_(new_path) {}

  void ReadAll(LineReader& source) {
    if (detail::ReadOriginalLines(source, *this) == 0) Resolve(std::nullopt);
    if (refusal_.empty()) Settle(std::nullopt);
    input_end_note_ = detail::InputEndNote(source);
  }

  Outcome Finish(const std::string& new_path) {
    if (!refusal_.empty()) return Outcome::RefusedBecause(refusal_);
    std::string note = TidyNote(result_.counts, result_.rules);
    for (const std::string* more : {&time_notes_, &input_end_note_})
      if (!more->empty()) note = note.empty() ? *more : note + "\r\n" + *more;
    return file_.Finish(new_path, counts_, note);
  }

  // The reading loop's questions.
  bool Refused() const noexcept { return !refusal_.empty(); }
  void Malformed(std::int64_t number, std::string_view line) {
    file_.Report(number, line);
    if (!request_.keep_malformed) return;
    Emit(line);
    ++counts_.kept_malformed;
  }

  // Leads the new file with the mark; true when the line, after it, was the
  // frame-rate line, written.
  bool FirstLine(const FileHead& head, std::string_view line) {
    file_.Lead(head.mark);
    Resolve(head.rate_line);
    if (!head.rate_line || !refusal_.empty()) return false;
    first_.Close();
    file_.Write(line);
    return true;
  }

  void Subtitle(std::int64_t number, std::string_view line) {
    const detail::FrameGroups groups = detail::ReadFrameGroups(line);
    const std::optional<std::int32_t> start = groups.closed ? ParseFrameNumber(groups.start) : std::nullopt;
    const std::optional<std::int32_t> end = groups.closed ? ParseFrameNumber(groups.end) : std::nullopt;
    if (!start || !end) ++counts_.unadjustable;
    if (!start) return Emit(line);  // no neighbour either
    Settle(*start);
    if (!end) {
      first_.Close();  // a number that cannot be read leads no frame-rate line
      return file_.Write(line);
    }
    pending_.assign(line);
    pending_number_ = number;
    pending_start_ = *start;
    pending_end_ = *end;
    has_pending_ = true;
  }

 private:
  // The lengths given as times, in frames at the file's rate.
  void Resolve(const std::optional<FrameRateLine>& rate_line) {
    TidyRules& rules = result_.rules;
    rules.min_gap = request_.min_gap;
    rules.keep_overlaps = request_.keep_overlaps;
    auto frames = [&](const std::optional<FrameLength>& length, std::optional<std::int64_t>& to) {
      if (!length || !refusal_.empty()) return;
      if (!length->time) {
        to = length->frames;
        return;
      }
      const std::optional<Rate> rate = detail::TimeRate(rate_line ? &rate_line->rate : nullptr,
                                                        rate_line ? rate_line->text : "", request_.fps, refusal_);
      if (!rate) return;
      to = TimeToFrames(*length->time, *rate);
      if (!time_notes_.empty()) time_notes_ += "\r\n";
      time_notes_ += TimeFramesNote(*length->time, *to, *rate, false);
    };
    frames(request_.min_duration, rules.min_duration);
    frames(request_.max_duration, rules.max_duration);
    if (refusal_.empty()) refusal_ = TidyRulesRefusal(rules);
  }

  // A line that waits with the pending one, or is written now.
  void Emit(std::string_view line) {
    if (!has_pending_) {
      first_.Close();  // a malformed line kept, or one without a start that can be read
      return file_.Write(line);
    }
    held_.append(line);
    held_ += '\n';  // a line never holds one
  }

  // The pending line tidied against the next start, then the lines held after it.
  void Settle(std::optional<std::int64_t> next_start) {
    if (!has_pending_) return;
    has_pending_ = false;
    const TidiedEnd tidied = TidyEnd(pending_start_, pending_end_, next_start, result_.rules);
    // An end moved leaves the line at least a frame long, which no frame-rate
    // line is: only a line as it stood can have that shape.
    if (first_.open()) [[unlikely]] {
      if (tidied.rule) {
        first_.Close();
      } else if (!first_.Pass(pending_number_, pending_)) {
        refusal_ = first_.refusal();
        return;
      }
    }
    CountTidied(tidied, result_.counts);
    if (!tidied.rule) {
      file_.Write(pending_);
    } else {
      const detail::FrameGroups groups = detail::ReadFrameGroups(pending_);
      char room[detail::kMaxDecimal];
      const std::string_view end(room, static_cast<std::size_t>(detail::WriteDecimal(room, tidied.end) - room));
      file_.Write("{", groups.start, "}{", end, "}", groups.rest);
      if (request_.list_changes)
        result_.changes.push_back({pending_number_, pending_start_, pending_end_,
                                   static_cast<std::int32_t>(tidied.end), *tidied.rule});
    }
    for (std::size_t at = 0; at < held_.size();) {
      const std::size_t end = held_.find('\n', at);
      file_.Write(std::string_view(held_).substr(at, end - at));
      at = end + 1;
    }
    held_.clear();
  }


  const TidyRequest& request_;
  TidyResult& result_;
  detail::NewFileText file_;
  FirstLineWatch first_;
  RetimeCounts counts_;
  std::string refusal_, time_notes_, input_end_note_;
  // The subtitle line that waits for the next one's start, and what came after it.
  std::string pending_, held_;
  std::int64_t pending_number_ = 0;
  std::int32_t pending_start_ = 0, pending_end_ = 0;
  bool has_pending_ = false;
};

}  // namespace

TidiedEnd TidyEnd(std::int64_t start, std::int64_t end, std::optional<std::int64_t> next_start,
                  const TidyRules& rules) noexcept {
  TidiedEnd tidied;
  tidied.end = end;
  if (end < start) {
    tidied.backwards = true;
    return tidied;
  }
  if (rules.max_duration && end - start > *rules.max_duration) {
    tidied.end = start + *rules.max_duration;
    tidied.rule = TidyRule::MaxDuration;
  }
  // How far the end may reach: up to the gap before the next line.
  std::int64_t reach = kMaxFrame;
  if (next_start) {
    const std::int64_t next = *next_start;
    const bool overlapping = tidied.end > next;
    if (overlapping && rules.keep_overlaps) {
      tidied.overlap_kept = true;
      reach = tidied.end;
    } else if (next <= start) {
      // Out of order or at the same start: no cut of this end can help.
      tidied.overlap_left = overlapping;
      reach = tidied.end;
    } else {
      reach = next - rules.min_gap;
      if (tidied.end > reach) {
        const std::int64_t cut = std::max(reach, start + 1);
        if (cut < tidied.end) {
          tidied.end = cut;
          tidied.rule = overlapping ? TidyRule::Overlap : TidyRule::Gap;
        }
        tidied.still_close = cut > reach;
      }
    }
  }
  if (rules.min_duration && tidied.end - start < *rules.min_duration) {
    const std::int64_t longer = std::min({start + *rules.min_duration, reach, kMaxFrame});
    if (longer > tidied.end) {
      tidied.end = longer;
      tidied.rule = TidyRule::MinDuration;
    }
    tidied.still_short = tidied.end - start < *rules.min_duration;
    tidied.at_top = tidied.still_short && !next_start;
  }
  return tidied;
}

void CountTidied(const TidiedEnd& tidied, TidyCounts& counts) noexcept {
  if (tidied.rule) {
    switch (*tidied.rule) {
      case TidyRule::Overlap: ++counts.overlap; break;
      case TidyRule::Gap: ++counts.gap; break;
      case TidyRule::MaxDuration: ++counts.max_duration; break;
      case TidyRule::MinDuration: ++counts.min_duration; break;
    }
  }
  counts.still_short += tidied.still_short && !tidied.at_top;
  counts.short_at_top += tidied.at_top;
  counts.still_close += tidied.still_close;
  counts.overlaps_kept += tidied.overlap_kept;
  counts.overlaps_left += tidied.overlap_left;
  counts.backwards += tidied.backwards;
}

std::string TidyRulesRefusal(const TidyRules& rules) {
  if (rules.max_duration && *rules.max_duration < 1) return kZeroMaxDurationReason;
  if (rules.min_duration && rules.max_duration && *rules.min_duration > *rules.max_duration)
    return DurationsCrossedReason(*rules.min_duration, *rules.max_duration);
  return {};
}

TidyResult Tidy(const std::string& original_path, const std::string& new_path, const TidyRequest& request) {
  TidyResult result;
  if (original_path.empty()) return result.outcome = Outcome::Refused(Refusal::EmptyOriginalPath), result;
  if (new_path.empty()) return result.outcome = Outcome::Refused(Refusal::EmptyNewPath), result;
  std::unique_ptr<LineReader> reader = detail::OpenOriginal(original_path);
  reader->LimitLines(kLongestLine);
  Tidier tidier(request, new_path, result);
  tidier.ReadAll(*reader);
  result.outcome = tidier.Finish(new_path);
  result.written = !result.outcome.refused();
  reader->Close();
  return result;
}

}  // namespace krel
