// The timing commands: one reading loop for shift, fps and sync.
#include "krel/retime.h"

#include <algorithm>
#include <memory>
#include <vector>
#include <utility>

#include "decimal.h"
#include "krel/align.h"
#include "frame_groups.h"
#include "held_lines.h"
#include "krel/file_head.h"
#include "krel/frame_mapping.h"
#include "krel/line_reader.h"
#include "krel/line_rule.h"
#include "krel/messages.h"
#include "krel/paths.h"
#include "new_file.h"
#include "original_file.h"

namespace krel {
namespace {

constexpr std::int32_t kMaxFrame = 2147483647;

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

  // After ReadAll: a Ctrl-Z that ended the input before the file's end is
  // told, with what it left unread.
  void NoteInputEnd(LineReader& reader) {
    if (!refusal_.empty()) return;
    if (std::string note = detail::InputEndNote(reader); !note.empty()) AddNote(note);
  }

  Outcome Finish(const std::string& new_path) {
    if (!refusal_.empty()) return Outcome::RefusedBecause(refusal_);
    std::string head = RateLineHead();
    if (!time_notes_.empty()) notes_ = notes_.empty() ? time_notes_ : time_notes_ + "\r\n" + notes_;
    return file_.Finish(new_path, counts_, notes_, head);
  }

  // A line of the message after the counts; the notes keep their order.
  void AddNote(std::string_view note) {
    if (!notes_.empty()) notes_ += "\r\n";
    notes_.append(note);
  }
  // A note that tells the frames a time became; these come first.
  void AddTimeNote(std::string_view note) {
    if (!time_notes_.empty()) time_notes_ += "\r\n";
    time_notes_.append(note);
  }

  // The reading loop's questions.
  bool Refused() const noexcept { return !refusal_.empty(); }
  void Subtitle(std::int64_t number, std::string_view line) { Line(number, line); }
  void Malformed(std::int64_t number, std::string_view line) {
    file_.Report(number, line);
    if (!plan_.keep_malformed) return;
    Write({line});
    ++counts_.kept_malformed;
  }

  // Takes off the mark; true when the line was the frame-rate line, written
  // or, for fps, kept to be written first.
  bool FirstLine(std::string_view& line) {
    const std::string_view mark = TakeUtf8Mark(line);
    file_.Lead(mark);
    std::optional<FrameRateLine> rate_line = ReadFrameRateLine(line);
    ResolveTimes(rate_line);
    if (!refusal_.empty()) return false;
    if (!plan_.mapping) {
      if (!rate_line) {
        refusal_ = kNoFrameRateLineReason;
        return false;
      }
      if (!rate_line->rate.rate) {
        refusal_ = RateReason(kRateLineRate, rate_line->text, rate_line->rate);
        return false;
      }
      plan_.mapping = FrameMapping::Rates(*rate_line->rate.rate, *plan_.to);
    }
    if (!rate_line) return false;
    if (plan_.rate_text) {
      rate_line_ = KeptRateLine{std::string(mark), std::string(rate_line->frames), std::string(rate_line->text),
                                std::string(rate_line->blanks)};
      file_.Lead({});
    } else {
      Write({line});
    }
    return true;
  }

 private:
  // fps: the frame-rate line gets the new rate, unless line 1 is not
  // selected, or the selection left subtitle lines out, which then keep
  // the old rate (and the note says so). Empty for the other commands.
  std::string RateLineHead() {
    if (!rate_line_) return {};
    const KeptRateLine& kept = *rate_line_;
    if (counts_.unselected != 0) AddNote(RateLineKeptNote(kept.text, true));
    const bool rewrite = counts_.unselected == 0 && plan_.selection.SelectsLine(1);
    std::string head = kept.mark + kept.frames;
    head.append(rewrite ? *plan_.rate_text : std::string_view(kept.text));
    return head + kept.blanks + "\r\n";
  }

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
        if (refusal_.empty()) refusal_ = OutOfRangeReason(number, start, detail::WideDecimal(value));
        return {};
      }
      value = value < 0 ? 0 : kMaxFrame;
      ++counts_.clamped;
    }
    return {room, static_cast<std::size_t>(detail::WriteDecimal(room, static_cast<std::int64_t>(value)) - room)};
  }

  // The times as frames at the file's rate, each told in a note.
  void ResolveTimes(const std::optional<FrameRateLine>& rate_line) {
    if (!plan_.offset_time && !plan_.times) return;
    std::optional<Rate> rate = plan_.time_rate;
    if (!rate) rate = detail::TimeRate(rate_line ? &rate_line->rate : nullptr, rate_line ? rate_line->text : "",
                                       plan_.fps, refusal_);
    if (!rate) {
      if (plan_.to && !rate_line) refusal_ = kNoFrameRateLineReason;  // fps: FROM-RATE header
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

  void Write(std::initializer_list<std::string_view> pieces) { file_.Write(pieces); }

  // The frame-rate line as read, for fps, with the mark before it.
  struct KeptRateLine {
    std::string mark, frames, text, blanks;
  };

  Plan plan_;
  detail::NewFileText file_;
  std::size_t next_run_ = 0;
  std::optional<KeptRateLine> rate_line_;
  RetimeCounts counts_;
  std::string refusal_, notes_, time_notes_;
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
  retimer.NoteInputEnd(*reader);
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

// The start frames of the two anchor lines, or why they cannot serve, and
// the rate that the frame-rate line states.
struct AnchorFrames {
  std::int64_t first = -1, second = -1;
  std::string refusal;
  std::optional<RateReading> rate_line;  // the rate it states, usable or not
  std::string rate_line_text;
};

// Reads lines up to the later anchor; hold, when given, keeps each line read.
template <class Source>
AnchorFrames FindAnchors(Source& source, std::int64_t first, std::int64_t second, detail::HeldLines* hold) {
  AnchorFrames found;
  const std::int64_t last = first > second ? first : second;
  std::int64_t number = 0;
  while (number < last && !source.AtEnd()) {
    std::string_view line = source.ReadLine();
    if (hold != nullptr) hold->Append(line);
    ++number;
    std::optional<FrameRateLine> rate_line;
    if (number == 1) {
      TakeUtf8Mark(line);
      if ((rate_line = ReadFrameRateLine(line))) {
        found.rate_line = rate_line->rate;
        found.rate_line_text = rate_line->text;
      }
    }
    if (number != first && number != second) continue;
    if (!found.refusal.empty()) continue;
    std::optional<std::int32_t> start;
    if (rate_line) {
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

// The held lines, then the rest of the stream they were read from.
struct Replay {
  detail::HeldLines& held;
  LineReader& rest;
  bool AtEnd() { return held.AtEnd() && rest.AtEnd(); }
  std::string_view ReadLine() { return held.AtEnd() ? rest.ReadLine() : held.ReadLine(); }
};

// The second reading, after the first has found what the mapping needs:
// the lines held from a stream and then the rest of it, or the file read
// again by a second reader while the first still holds it, so that nobody
// can change it between the readings.
void ReadAgain(Retimer& retimer, LineReader& reader, bool stream, detail::HeldLines& held,
               const std::string& original_path) {
  if (stream) {
    Replay source{held, reader};
    retimer.ReadAll(source);
    retimer.NoteInputEnd(reader);
    return;
  }
  LineReader again(original_path);
  retimer.ReadAll(again);
  retimer.NoteInputEnd(again);
  again.Close();
}

// Whether the original gives its bytes once: the lines the first reading
// needs are then held for the second.
bool IsStream(const std::string& original_path, const LineReader& reader) {
  return original_path == kStandardStream || !reader.IsRegularFile();
}

// sync's notes: the scale, and the two common rates near it with the offset
// that fps leaves at the earlier anchor (x, y); then whether the frame-rate
// line states the first of those rates, which sync does not change.
void AddSyncNotes(Retimer& retimer, const FrameMapping& mapping, std::int64_t x, std::int64_t y,
                  const AnchorFrames& anchors) {
  const WideInt num = mapping.ScaleNum(), den = mapping.ScaleDen();
  const std::string ratio = detail::WideDecimal(num) + "/" + detail::WideDecimal(den);
  const std::optional<RatePair> rates = NearestRatePair(num, den);
  if (!rates) return retimer.AddNote(SyncScaleNote(ratio, nullptr, nullptr, 0));
  const Rate from = *ParseRate(rates->from), to = *ParseRate(rates->to);
  const auto offset = static_cast<std::int64_t>(y - FrameMapping::Rates(from, to).Map(x));
  retimer.AddNote(SyncScaleNote(ratio, rates->from, rates->to, offset));
  if (anchors.rate_line && anchors.rate_line->rate == from) retimer.AddNote(RateLineKeptNote(anchors.rate_line_text, false));
}

// The frames of anchors given as times, at the file's rate (the
// frame-rate line's, else --fps); the reason when they cannot be had, else
// the notes that tell them.
std::string AnchorTimes(Anchor& first, Anchor& second, const AnchorFrames& anchors, std::optional<Rate> fps,
                        std::vector<std::string>& notes) {
  for (Anchor* anchor : {&first, &second}) {
    if (!anchor->time) continue;
    std::string reason;
    const std::optional<Rate> rate =
        detail::TimeRate(anchors.rate_line ? &*anchors.rate_line : nullptr, anchors.rate_line_text, fps, reason);
    if (!rate) return reason;
    const std::int64_t frame = TimeToFrames(*anchor->time, *rate);
    if (frame > kMaxFrame) return TimeBeyondFramesReason(*anchor->time, frame, *rate);
    anchor->frame = static_cast<std::int32_t>(frame);
    notes.push_back(TimeFramesNote(*anchor->time, frame, *rate, true));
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
  // A stream gives its bytes once: the lines up to the later anchor are held
  // for the second reading, which then goes on in the stream itself.
  const bool stream = IsStream(original_path, *reader);
  detail::HeldLines held(FolderPart(new_path));
  AnchorFrames x = FindAnchors(*reader, first.line, second.line, stream ? &held : nullptr);
  if (!x.refusal.empty()) return Outcome::RefusedBecause(x.refusal);
  std::vector<std::string> notes;
  if (std::string reason = AnchorTimes(first, second, x, options.fps, notes); !reason.empty())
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
  const FrameMapping mapping = *plan.mapping;
  Retimer retimer(std::move(plan), new_path);
  ReadAgain(retimer, *reader, stream, held, original_path);
  for (const std::string& note : notes) retimer.AddTimeNote(note);
  AddSyncNotes(retimer, mapping, x.first, first.frame, x);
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
  std::optional<RateReading> rate_line;  // the rate it states, usable or not
  std::string rate_line_text;
  std::int64_t count = 0;  // every line
};

template <class Source>
AlignSource ReadAlignLines(Source& source, detail::HeldLines* hold) {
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
        found.rate_line_text = rate_line->text;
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
  const bool stream = IsStream(original_path, *reader);
  detail::HeldLines held(FolderPart(new_path));
  const AlignSource source = ReadAlignLines(*reader, stream ? &held : nullptr);
  if (source.rate_line && source.rate_line->rate) {
    result.rate = source.rate_line->rate;
  } else if (request.fps) {
    result.rate = request.fps;
    result.rate_source = OriginalRateSource::Option;
  } else if (request.video_rate) {
    result.rate = request.video_rate;
    result.rate_source = OriginalRateSource::Video;
  } else if (source.rate_line) {  // a rate stated that cannot be used, and none given
    return refuse(Outcome::RefusedBecause(RateReason(kRateLineRate, source.rate_line_text, *source.rate_line)));
  } else {
    return refuse(Outcome::RefusedBecause(kAlignNeedsRateReason));
  }
  const Rate new_rate = request.video_rate.value_or(*result.rate);
  const RateRatio one{*result.rate, *result.rate, {}, {}};
  if (!ScaleOf(one, *result.rate, new_rate))
    return refuse(Outcome::RefusedBecause(RatesApartReason(*result.rate, new_rate)));

  const AlignOptions options{new_rate, request.ratios, request.max_offset_ms, request.splits, *result.rate};
  result.alignment = Align(source.lines, reference, options);
  if (!result.alignment)
    return refuse(Outcome::RefusedBecause(source.lines.empty() ? kNoLinesToAlignReason : kNoSpansToAlignReason));
  // The runs as the file holds them: from line 1, each up to the next one.
  std::vector<AlignRun>& runs = result.alignment->runs;
  for (std::size_t k = 0; k < runs.size(); ++k)
    runs[k].last_line = k + 1 < runs.size() ? runs[k + 1].first_line - 1 : source.count;
  runs.front().first_line = 1;
  const Alignment& found = *result.alignment;
  if (!found.clear && !request.force) return refuse(Outcome::RefusedBecause(NoClearMatchReason(found, new_rate)));

  Plan plan;
  plan.clamp = request.clamp;
  plan.keep_malformed = request.keep_malformed;
  const RateRatio& ratio = found.ratios[found.ratio];
  const FrameScale scale = *ScaleOf(ratio, *result.rate, new_rate);
  plan.mapping = FrameMapping::Scaled(scale.num, scale.den, found.runs.front().offset);
  for (std::size_t k = 1; k < found.runs.size(); ++k)
    plan.runs.emplace_back(found.runs[k].first_line, FrameMapping::Scaled(scale.num, scale.den, found.runs[k].offset));
  const std::string rate_name = RateName(new_rate);
  if (request.video_rate) plan.rate_text = rate_name;
  Retimer retimer(std::move(plan), new_path);
  ReadAgain(retimer, *reader, stream, held, original_path);
  retimer.AddNote(AlignmentNote(found, *result.rate, result.rate_source, request.video_rate, request.reference));
  result.outcome = retimer.Finish(new_path);
  result.written = !result.outcome.refused();
  reader->Close();
  return result;
}

}  // namespace krel
