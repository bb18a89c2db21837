// The timing commands: one reading loop for shift, fps and sync.
#include "krel/retime.h"

#include <algorithm>
#include <memory>
#include <vector>
#include <utility>

#include "decimal.h"
#include "krel/align.h"
#include "frame_groups.h"
#include "krel/file_head.h"
#include "krel/frame_mapping.h"
#include "krel/line_reader.h"
#include "krel/line_rule.h"
#include "krel/messages.h"
#include "new_file.h"
#include "original_file.h"

namespace krel {
namespace {

constexpr std::int32_t kMaxFrame = 2147483647;

// Lines read from standard input, held for a second reading.
class HeldLines {
 public:
  void Append(std::string_view line) {
    text_.append(line);
    text_ += '\n';  // a line never holds one
  }
  bool AtEnd() const noexcept { return at_ == text_.size(); }
  std::string_view ReadLine() noexcept {
    const std::size_t end = text_.find('\n', at_);
    std::string_view line(text_.data() + at_, end - at_);
    at_ = end + 1;
    return line;
  }

 private:
  std::string text_;
  std::size_t at_ = 0;
};

// A 128-bit value in decimal, written from its last digit backwards.
std::string WideDecimal(WideInt v) {
  char text[41];  // 39 digits and a sign
  char* p = text + sizeof text;
  const bool negative = v < 0;
  do {
    const int digit = static_cast<int>(v % 10);
    *--p = static_cast<char>('0' + (digit < 0 ? -digit : digit));
    v /= 10;
  } while (v != 0);
  if (negative) *--p = '-';
  return std::string(p, static_cast<std::size_t>(text + sizeof text - p));
}

// What one run maps and how.
struct Plan {
  Selection selection;
  bool clamp = false;
  std::optional<FrameMapping> mapping;  // for fps from the frame-rate line: set at line 1
  std::optional<Rate> to;               // fps: the new rate
  std::optional<std::string_view> rate_text;  // fps: what the frame-rate line gets
  // align with splits: each run's mapping from its first line on; the first
  // run's is the mapping above.
  std::vector<std::pair<std::int64_t, FrameMapping>> runs;
  bool keep_malformed = false;
  // Times, made frames once the file's rate is known at line 1: the offset
  // of shift, and --times.
  std::optional<TypedTime> offset_time;
  std::optional<TimeSelection> times;
  std::optional<Rate> fps;        // the rate of a file without a frame-rate line
  std::optional<Rate> time_rate;  // fps: FROM-RATE, whatever the file says
};

// What a run builds: nothing is written until the whole file has been read.
class Retimer {
 public:
  Retimer(Plan plan, const std::string& new_path) : plan_(std::move(plan)), file_(new_path) {}

  template <class Source>
  void ReadAll(Source& source) {
    const std::int64_t number = detail::ReadOriginalLines(source, *this);
    if (number == 0) ResolveTimes(std::nullopt);
    if (number == 0 && !plan_.mapping && refusal_.empty()) refusal_ = kNoFrameRateLineReason;
  }

  Outcome Finish(const std::string& new_path) {
    if (!refusal_.empty()) return Outcome::RefusedBecause(refusal_);
    if (!time_notes_.empty()) note_ = note_.empty() ? time_notes_ : time_notes_ + "\r\n" + note_;
    return file_.Finish(new_path, counts_, note_);
  }

  void SetNote(std::string note) { note_ = std::move(note); }

  // The reading loop's questions.
  bool Refused() const noexcept { return !refusal_.empty(); }
  void Subtitle(std::int64_t number, std::string_view line) { Line(number, line); }
  void Malformed(std::int64_t number, std::string_view line) {
    file_.Report(number, line);
    if (!plan_.keep_malformed) return;
    Write({line});
    ++counts_.kept_malformed;
  }

  // Takes off the mark; true when the line was the frame-rate line, written.
  bool FirstLine(std::string_view& line) {
    file_.Lead(TakeUtf8Mark(line));
    std::optional<FrameRateLine> rate_line = ReadFrameRateLine(line);
    ResolveTimes(rate_line ? std::optional<Rate>(rate_line->rate) : std::nullopt);
    if (!refusal_.empty()) return false;
    if (!plan_.mapping) {
      if (!rate_line) {
        refusal_ = kNoFrameRateLineReason;
        return false;
      }
      plan_.mapping = FrameMapping::Rates(rate_line->rate, *plan_.to);
    }
    if (!rate_line) return false;
    if (plan_.rate_text && plan_.selection.SelectsLine(1))
      Write({rate_line->frames, *plan_.rate_text});
    else
      Write({line});
    return true;
  }

 private:
  void Line(std::int64_t number, std::string_view line) {
    while (next_run_ < plan_.runs.size() && plan_.runs[next_run_].first <= number)
      plan_.mapping = plan_.runs[next_run_++].second;
    const detail::FrameGroups groups = detail::ReadFrameGroups(line);
    const std::optional<std::int32_t> start = groups.closed ? detail::FrameNumber(groups.start) : std::nullopt;
    if (!plan_.selection.Selects(number, start)) {
      ++counts_.unselected;
      return Write({line});
    }
    if (!groups.closed) {
      ++counts_.unadjustable;
      return Write({line});
    }
    const std::optional<std::int32_t> end = detail::FrameNumber(groups.end);
    if (!start || !end) ++counts_.unadjustable;
    char start_room[detail::kMaxDecimal], end_room[detail::kMaxDecimal];
    std::string_view new_start = start ? Mapped(*start, number, true, start_room) : groups.start;
    std::string_view new_end = end ? Mapped(*end, number, false, end_room) : groups.end;
    if (!refusal_.empty()) return;
    Write({"{", new_start, "}{", new_end, "}", groups.rest});
  }

  std::string_view Mapped(std::int32_t frame, std::int64_t number, bool start,
                          char (&room)[detail::kMaxDecimal]) {
    WideInt value = plan_.mapping->Map(frame);
    if (value < 0 || value > kMaxFrame) {
      if (!plan_.clamp) {
        if (refusal_.empty()) refusal_ = OutOfRangeReason(number, start, WideDecimal(value));
        return {};
      }
      value = value < 0 ? 0 : kMaxFrame;
      ++counts_.clamped;
    }
    return {room, static_cast<std::size_t>(detail::WriteDecimal(room, static_cast<std::int64_t>(value)) - room)};
  }

  // The times as frames at the file's rate, each told in a note.
  void ResolveTimes(std::optional<Rate> line_rate) {
    if (!plan_.offset_time && !plan_.times) return;
    const std::optional<Rate> rate = plan_.time_rate ? plan_.time_rate : line_rate ? line_rate : plan_.fps;
    if (!rate) {
      refusal_ = plan_.to ? kNoFrameRateLineReason : kTimeNeedsRateReason;
      return;
    }
    if (plan_.offset_time) {
      const std::int64_t frames = TimeToFrames(*plan_.offset_time, *rate);
      if (frames == 0) {
        refusal_ = ZeroTimeOffsetReason(*plan_.offset_time, *rate);
        return;
      }
      plan_.mapping = FrameMapping::Offset(frames);
      AddTimeNote(TimeFramesNote(*plan_.offset_time, frames, *rate, false));
    }
    if (plan_.times) {
      NumberRange range{0, kMaxFrame};
      auto end = [&](const std::optional<TypedTime>& time, std::int64_t& bound) {
        if (!time) return;
        const std::int64_t frame = TimeToFrames(*time, *rate);
        bound = std::min<std::int64_t>(frame, kMaxFrame);
        AddTimeNote(TimeFramesNote(*time, frame, *rate, true));
      };
      end(plan_.times->from, range.first);
      end(plan_.times->to, range.last);
      if (const std::optional<NumberRange>& frames = plan_.selection.frames)
        range = {std::max(range.first, frames->first), std::min(range.last, frames->last)};
      plan_.selection.frames = range;
    }
  }

  void AddTimeNote(const std::string& note) {
    if (!time_notes_.empty()) time_notes_ += "\r\n";
    time_notes_ += note;
  }

  void Write(std::initializer_list<std::string_view> pieces) { file_.Write(pieces); }

  Plan plan_;
  detail::NewFileText file_;
  std::size_t next_run_ = 0;
  RetimeCounts counts_;
  std::string refusal_, note_, time_notes_;
};

std::optional<Outcome> EmptyPathRefusal(const std::string& original_path, const std::string& new_path) {
  if (original_path.empty()) return Outcome::Refused(Refusal::EmptyOriginalPath);
  if (new_path.empty()) return Outcome::Refused(Refusal::EmptyNewPath);
  return std::nullopt;
}

Outcome Retime(const std::string& original_path, const std::string& new_path, Plan plan) {
  std::unique_ptr<LineReader> reader = detail::OpenOriginal(original_path);
  Retimer retimer(std::move(plan), new_path);
  retimer.ReadAll(*reader);
  Outcome outcome = retimer.Finish(new_path);
  reader->Close();
  return outcome;
}

Plan PlanFor(const RetimeOptions& options) {
  Plan plan;
  plan.selection = options.selection;
  plan.keep_malformed = options.keep_malformed;
  plan.times = options.times;
  plan.fps = options.fps;
  return plan;
}

// The start frames of the two anchor lines, or why they cannot serve.
struct AnchorFrames {
  std::int64_t first = -1, second = -1;
  std::string refusal;
  std::optional<Rate> rate_line;  // for anchors given as times
};

// Reads lines up to the later anchor, or all of them when hold is given,
// which keeps each line as read.
template <class Source>
AnchorFrames FindAnchors(Source& source, std::int64_t first, std::int64_t second, HeldLines* hold) {
  AnchorFrames found;
  const std::int64_t last = first > second ? first : second;
  std::int64_t number = 0;
  while (!source.AtEnd() && (hold != nullptr || number < last)) {
    std::string_view line = source.ReadLine();
    if (hold != nullptr) hold->Append(line);
    ++number;
    if (number == 1) {
      std::string_view head = line;
      TakeUtf8Mark(head);
      if (std::optional<FrameRateLine> rate_line = ReadFrameRateLine(head)) found.rate_line = rate_line->rate;
    }
    if (number != first && number != second) continue;
    if (!found.refusal.empty()) continue;
    if (number == 1) TakeUtf8Mark(line);
    std::optional<std::int32_t> start;
    if (number == 1 && ReadFrameRateLine(line)) {
      found.refusal = RateLineAnchorReason(number);
    } else if (!IsValidLine(line)) {
      found.refusal = MalformedAnchorReason(number);
    } else if (detail::FrameGroups groups = detail::ReadFrameGroups(line);
               !groups.closed || !(start = detail::FrameNumber(groups.start))) {
      found.refusal = UnreadableAnchorReason(number);
    }
    if (start) (number == first ? found.first : found.second) = *start;
  }
  if (found.refusal.empty() && number < last) found.refusal = MissingAnchorReason(number, last);
  return found;
}

// The frames of anchors given as times, at the file's rate; the reason
// when they cannot be had, else the notes that tell them.
std::string AnchorTimes(Anchor& first, Anchor& second, std::optional<Rate> rate, std::string& notes) {
  for (Anchor* anchor : {&first, &second}) {
    if (!anchor->time) continue;
    if (!rate) return kTimeNeedsRateReason;
    const std::int64_t frame = TimeToFrames(*anchor->time, *rate);
    if (frame > kMaxFrame) return TimeBeyondFramesReason(*anchor->time, frame, *rate);
    anchor->frame = static_cast<std::int32_t>(frame);
    notes += TimeFramesNote(*anchor->time, frame, *rate, true) + "\r\n";
  }
  return {};
}

}  // namespace

Outcome ShiftFrames(const std::string& original_path, const std::string& new_path, std::int32_t offset,
                    const RetimeOptions& options) {
  if (auto refused = EmptyPathRefusal(original_path, new_path)) return *refused;
  if (offset == 0) return Outcome::Refused(Refusal::ZeroOffset);
  Plan plan = PlanFor(options);
  plan.clamp = options.clamp;
  plan.mapping = FrameMapping::Offset(offset);
  return Retime(original_path, new_path, std::move(plan));
}

Outcome ShiftByTime(const std::string& original_path, const std::string& new_path, const TypedTime& offset,
                    const RetimeOptions& options) {
  if (auto refused = EmptyPathRefusal(original_path, new_path)) return *refused;
  Plan plan = PlanFor(options);
  plan.clamp = options.clamp;
  plan.offset_time = offset;
  return Retime(original_path, new_path, std::move(plan));
}

Outcome ConvertFrameRate(const std::string& original_path, const std::string& new_path,
                         std::optional<Rate> from, Rate to, std::string_view to_text,
                         const RetimeOptions& options) {
  if (auto refused = EmptyPathRefusal(original_path, new_path)) return *refused;
  Plan plan = PlanFor(options);
  if (from) plan.mapping = FrameMapping::Rates(*from, to);
  plan.time_rate = from;
  plan.to = to;
  plan.rate_text = to_text;
  return Retime(original_path, new_path, std::move(plan));
}

Outcome SyncFrames(const std::string& original_path, const std::string& new_path, Anchor first,
                   Anchor second, const RetimeOptions& options) {
  if (auto refused = EmptyPathRefusal(original_path, new_path)) return *refused;
  if (first.line == second.line) return Outcome::RefusedBecause(kSameAnchorLineReason);
  std::unique_ptr<LineReader> reader = detail::OpenOriginal(original_path);
  HeldLines held;
  const bool from_input = original_path == kStandardStream;
  AnchorFrames x = FindAnchors(*reader, first.line, second.line, from_input ? &held : nullptr);
  if (!x.refusal.empty()) return Outcome::RefusedBecause(x.refusal);
  std::string notes;
  if (std::string reason = AnchorTimes(first, second, x.rate_line ? x.rate_line : options.fps, notes);
      !reason.empty())
    return Outcome::RefusedBecause(reason);
  if (x.first == x.second) return Outcome::RefusedBecause(SameStartAnchorReason(first.line, second.line, x.first));
  if (x.first > x.second) {
    std::swap(first, second);
    std::swap(x.first, x.second);
  }
  if (second.frame <= first.frame)
    return Outcome::RefusedBecause(CrossedAnchorReason(second.line, first.line, second.frame, first.frame));

  Plan plan = PlanFor(options);
  plan.mapping = FrameMapping::TwoPoints(x.first, first.frame, x.second, second.frame);
  const WideInt num = plan.mapping->ScaleNum(), den = plan.mapping->ScaleDen();
  std::optional<RatePair> rates = NearestRatePair(num, den);
  Retimer retimer(std::move(plan), new_path);
  retimer.SetNote(notes + SyncScaleNote(WideDecimal(num) + "/" + WideDecimal(den), rates ? rates->from : nullptr,
                                        rates ? rates->to : nullptr));
  if (from_input) {
    retimer.ReadAll(held);
  } else {
    // A second reader while the first still holds the file: nobody can change it between the readings.
    LineReader again(original_path);
    retimer.ReadAll(again);
    again.Close();
  }
  Outcome outcome = retimer.Finish(new_path);
  reader->Close();
  return outcome;
}

}  // namespace krel

namespace krel {
namespace {

// The subtitle lines that the aligner can place, and the file's rate.
struct AlignSource {
  std::vector<AlignLine> lines;
  std::optional<Rate> rate_line;
  std::int64_t count = 0;  // every line
};

template <class Source>
AlignSource ReadAlignLines(Source& source, HeldLines* hold) {
  AlignSource found;
  std::int64_t number = 0;
  while (!source.AtEnd()) {
    std::string_view line = source.ReadLine();
    if (hold != nullptr) hold->Append(line);
    ++number;
    if (number == 1) {
      TakeUtf8Mark(line);
      if (std::optional<FrameRateLine> rate_line = ReadFrameRateLine(line)) {
        found.rate_line = rate_line->rate;
        continue;
      }
    }
    if (!IsValidLine(line)) continue;
    const detail::FrameGroups groups = detail::ReadFrameGroups(line);
    if (!groups.closed) continue;
    const std::optional<std::int32_t> start = detail::FrameNumber(groups.start);
    const std::optional<std::int32_t> end = detail::FrameNumber(groups.end);
    if (start && end) found.lines.push_back({number, *start, *end});
  }
  found.count = number;
  return found;
}

}  // namespace

AlignResult AlignFrames(const std::string& original_path, const std::string& new_path, const Timeline& reference,
                        const AlignRequest& request) {
  AlignResult result;
  auto refuse = [&result](Outcome outcome) {
    result.outcome = std::move(outcome);
    return result;
  };
  if (auto refused = EmptyPathRefusal(original_path, new_path)) return refuse(*refused);
  std::unique_ptr<LineReader> reader = detail::OpenOriginal(original_path);
  HeldLines held;
  const bool from_input = original_path == kStandardStream;
  const AlignSource source = ReadAlignLines(*reader, from_input ? &held : nullptr);
  if (source.rate_line) {
    result.rate = source.rate_line;
  } else if (request.fps) {
    result.rate = request.fps;
    result.rate_source = OriginalRateSource::Option;
  } else if (request.reference_rate) {
    result.rate = request.reference_rate;
    result.rate_source = OriginalRateSource::Reference;
  } else {
    return refuse(Outcome::RefusedBecause(kAlignNeedsRateReason));
  }

  const AlignOptions options{*result.rate, request.ratios, request.max_offset_ms, request.splits};
  result.alignment = Align(source.lines, reference, options);
  if (!result.alignment)
    return refuse(Outcome::RefusedBecause(source.lines.empty() ? kNoLinesToAlignReason : kNoSpansToAlignReason));
  // The runs as the file holds them: from line 1, each up to the next one.
  std::vector<AlignRun>& runs = result.alignment->runs;
  for (std::size_t k = 0; k < runs.size(); ++k)
    runs[k].last_line = k + 1 < runs.size() ? runs[k + 1].first_line - 1 : source.count;
  runs.front().first_line = 1;
  const Alignment& found = *result.alignment;
  if (!found.clear && !request.force) return refuse(Outcome::RefusedBecause(NoClearMatchReason(found, *result.rate)));

  Plan plan;
  plan.clamp = request.clamp;
  plan.keep_malformed = request.keep_malformed;
  const RateRatio& ratio = found.ratios[found.ratio];
  plan.mapping = FrameMapping::Stretch(ratio.from, ratio.to, found.runs.front().offset);
  for (std::size_t k = 1; k < found.runs.size(); ++k)
    plan.runs.emplace_back(found.runs[k].first_line, FrameMapping::Stretch(ratio.from, ratio.to, found.runs[k].offset));
  Retimer retimer(std::move(plan), new_path);
  retimer.SetNote(AlignmentNote(found, *result.rate, result.rate_source, request.reference));
  if (from_input) {
    retimer.ReadAll(held);
  } else {
    LineReader again(original_path);
    retimer.ReadAll(again);
    again.Close();
  }
  result.outcome = retimer.Finish(new_path);
  result.written = !result.outcome.refused();
  reader->Close();
  return result;
}

}  // namespace krel
