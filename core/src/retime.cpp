// The timing commands: one reading loop for shift, fps, sync and align, and
// the save of the window's steps.
#include "krel/retime.h"

#include <algorithm>
#include <memory>
#include <vector>
#include <utility>

#include "decimal.h"
#include "krel/align.h"
#include "frame_groups.h"
#include "held_lines.h"
#include "krel/decimal_number.h"
#include "krel/file_head.h"
#include "krel/frame_mapping.h"
#include "krel/frame_number.h"
#include "krel/line_reader.h"
#include "krel/line_rule.h"
#include "krel/messages.h"
#include "krel/paths.h"
#include "new_file.h"
#include "numbered_lines.h"
#include "original_file.h"

namespace krel {
namespace {

constexpr std::int32_t kMaxFrame = kMaxFrameNumber;

// What a command's run takes besides its step: the times that become frames
// once the file's rate is known at line 1 (shift's offset and --times, made
// the first step's mapping and frames), and whether malformed lines are kept.
struct RunOptions {
  bool keep_malformed = false;
  std::optional<TypedTime> offset_time;
  std::optional<TimeSelection> times;
  std::optional<Rate> fps;        // the rate of a file without a frame-rate line
  std::optional<Rate> time_rate;  // fps: FROM-RATE, whatever the file says
};

// What a run builds: nothing is written until the whole file has been read.
class Retimer {
 public:
  Retimer(std::vector<TimingStep> steps, const std::string& new_path, ReadProgress progress = {},
          RunOptions options = {})
      : runner_(std::move(steps)), file_(new_path), progress_(std::move(progress)), options_(std::move(options)) {}

  template <class Source>
  void ReadAll(Source& source) {
    const std::int64_t number = detail::ReadOriginalLines(source, *this);
    if (cancelled_ || Refused()) return;
    if (number == 0) ResolveTimes(std::nullopt);
    if (refusal().empty()) lines_ = number;
    if (number == 0 && runner_.NeedsRateLine()) no_rate_line_ = true;
  }

  // The lines read, once ReadAll has read them all.
  std::optional<std::int64_t> lines() const noexcept { return lines_; }

  // After ReadAll: a Ctrl-Z that ended the input before the file's end is
  // told, with what it left unread.
  void NoteInputEnd(LineReader& reader) {
    if (!refusal().empty() || cancelled_) return;
    if (std::string note = detail::InputEndNote(reader); !note.empty()) AddNote(note);
  }

  Outcome Finish(const std::string& new_path) {
    if (cancelled_) return Outcome::RefusedBecause(kCancelledReason);
    if (!refusal().empty()) return Outcome::RefusedBecause(refusal());
    const std::string head = RateLineHead();
    if (!time_notes_.empty()) notes_ = notes_.empty() ? time_notes_ : time_notes_ + "\r\n" + notes_;
    RetimeCounts counts = runner_.counts();
    counts.kept_malformed = kept_malformed_;
    return file_.Finish(new_path, counts, notes_, head);
  }

  // A line of the message after the counts; the notes keep their order.
  void AddNote(std::string_view note) {
    if (note.empty()) return;
    if (!notes_.empty()) notes_ += "\r\n";
    notes_.append(note);
  }
  // A note that tells the frames a time became; these come first.
  void AddTimeNote(std::string_view note) {
    if (!time_notes_.empty()) time_notes_ += "\r\n";
    time_notes_.append(note);
  }

  // The reading loop's questions.
  bool Refused() const noexcept { return !time_refusal_.empty() || no_rate_line_ || !runner_.refusal().empty(); }
  template <class Lines>
  bool GoOn(Lines& lines) {
    if constexpr (requires { lines.source().BytesRead(); }) {
      auto& source = lines.source();
      if ((lines.number() & kProgressLines) == 0 && progress_ && !progress_(source.BytesRead(), source.FileSize()))
        cancelled_ = true;
    }
    return !cancelled_;
  }
  void Subtitle(std::int64_t number, std::string_view line) { RetimeLine(number, line); }
  void Ordinary(std::int64_t number, std::string_view line, std::int32_t start, std::int32_t end,
                std::string_view rest) {
    if (start < 0 || end < 0) return RetimeLine(number, line);  // an empty group
    LineFrames frames{start, end};
    if (!runner_.Map(number, true, frames)) return Write(number, line);
    if (!runner_.refusal().empty()) return;
    if (first_.open()) [[unlikely]] {
      if (!FirstPasses(number, *frames.start, *frames.end, rest)) return;
    }
    file_.WriteFrames(*frames.start, *frames.end, rest);
  }
  void Malformed(std::int64_t number, std::string_view line) {
    file_.Report(number, line);
    if (!options_.keep_malformed) return;
    first_.Close();
    file_.Write(line);
    ++kept_malformed_;
  }

  // Leads the new file with the mark; true when the line, after it, was the
  // frame-rate line, written or, when a step may give it a new rate, kept
  // to be written first.
  bool FirstLine(const FileHead& head, std::string_view line) {
    const std::string_view mark = head.mark;
    file_.Lead(mark);
    const std::optional<FrameRateLine>& rate_line = head.rate_line;
    ResolveTimes(rate_line);
    if (!time_refusal_.empty()) return false;
    runner_.RateLine(rate_line ? std::optional<RateReading>(rate_line->rate) : std::nullopt,
                     rate_line ? rate_line->text : std::string_view());
    if (!rate_line || !runner_.refusal().empty()) return false;
    first_.Close();
    if (runner_.ChangesRateLine()) {
      rate_line_ = KeptRateLine{std::string(mark), std::string(rate_line->frames), std::string(rate_line->text),
                                std::string(rate_line->blanks)};
      file_.Lead({});
    } else {
      file_.Write(line);
    }
    return true;
  }

 private:
  // The progress is told every so many lines: 65536.
  static constexpr std::int64_t kProgressLines = 0xFFFF;

  std::string refusal() const {
    if (!time_refusal_.empty()) return time_refusal_;
    return no_rate_line_ ? std::string(kNoFrameRateLineReason) : runner_.refusal();
  }

  // The frame-rate line kept by FirstLine, with the rate the steps leave it;
  // empty when it was written as it stood.
  std::string RateLineHead() {
    if (!rate_line_) return {};
    const KeptRateLine& kept = *rate_line_;
    std::string head = kept.mark + kept.frames;
    head.append(runner_.RateLineText(kept.text, [this](std::string_view note) { AddNote(note); }));
    return head + kept.blanks + "\r\n";
  }

  void RetimeLine(std::int64_t number, std::string_view line) {
    const detail::FrameGroups groups = detail::ReadFrameGroups(line);
    LineFrames frames;
    if (groups.closed) frames = {ParseFrameNumber(groups.start), ParseFrameNumber(groups.end)};
    if (!runner_.Map(number, groups.closed, frames) || !groups.closed) return Write(number, line);
    if (!runner_.refusal().empty()) return;
    if (frames.start && frames.end) {
      if (first_.open() && !FirstPasses(number, *frames.start, *frames.end, groups.rest)) return;
      return file_.WriteFrames(*frames.start, *frames.end, groups.rest);
    }
    first_.Close();  // a number that cannot be read leads no frame-rate line
    char start_room[detail::kMaxDecimal], end_room[detail::kMaxDecimal];
    const std::string_view new_start = frames.start ? Decimal(*frames.start, start_room) : groups.start;
    const std::string_view new_end = frames.end ? Decimal(*frames.end, end_room) : groups.end;
    file_.Write("{", new_start, "}{", new_end, "}", groups.rest);
  }

  // A subtitle line written as it stands.
  void Write(std::int64_t number, std::string_view line) {
    if (first_.open()) [[unlikely]] {
      if (!FirstPasses(number, line)) return;
    }
    file_.Write(line);
  }

  // The new file's first line, a subtitle line: false, the run refused,
  // when it would read as the frame-rate line.
  template <class... Written>
  bool FirstPasses(std::int64_t number, const Written&... written) {
    if (first_.Pass(number, written...)) return true;
    runner_.Refuse(first_.refusal());
    return false;
  }

  static std::string_view Decimal(std::int32_t frame, char (&room)[detail::kMaxDecimal]) noexcept {
    return {room, static_cast<std::size_t>(detail::WriteDecimal(room, frame) - room)};
  }

  // The times as frames at the file's rate, each told in a note: shift's
  // offset becomes the first step's mapping, and --times its frames.
  void ResolveTimes(const std::optional<FrameRateLine>& rate_line) {
    if (!options_.offset_time && !options_.times) return;
    TimingStep& step = runner_.FirstStep();
    std::optional<Rate> rate = options_.time_rate;
    if (!rate)
      rate = detail::TimeRate(rate_line ? &rate_line->rate : nullptr, rate_line ? rate_line->text : "", options_.fps,
                              time_refusal_);
    if (!rate) {
      if (step.to && !rate_line) time_refusal_ = kNoFrameRateLineReason;  // fps: FROM-RATE header
      return;
    }
    if (options_.offset_time) {
      const std::int64_t frames = TimeToFrames(*options_.offset_time, *rate);
      if (frames == 0) {
        time_refusal_ = ZeroTimeOffsetReason(*options_.offset_time, *rate);
        return;
      }
      step.mapping = FrameMapping::Offset(frames);
      AddTimeNote(TimeFramesNote(*options_.offset_time, frames, *rate, false));
    }
    if (options_.times) {
      NumberRange range{0, kMaxFrame};
      auto end = [&](const std::optional<TypedTime>& time, std::int64_t& bound) {
        if (!time) return;
        const std::int64_t frame = TimeToFrames(*time, *rate);
        bound = std::min<std::int64_t>(frame, kMaxFrame);
        AddTimeNote(TimeFramesNote(*time, frame, *rate, true));
      };
      end(options_.times->from, range.first);
      end(options_.times->to, range.last);
      if (const std::optional<NumberRange>& frames = step.selection.frames)
        range = {std::max(range.first, frames->first), std::min(range.last, frames->last)};
      step.selection.frames = range;
    }
  }


  // The frame-rate line as read, with the mark before it.
  struct KeptRateLine {
    std::string mark, frames, text, blanks;
  };

  StepRunner runner_;
  FirstLineWatch first_;
  detail::NewFileText file_;
  ReadProgress progress_;
  RunOptions options_;
  std::optional<KeptRateLine> rate_line_;
  std::optional<std::int64_t> lines_;
  std::int64_t kept_malformed_ = 0;
  bool no_rate_line_ = false;
  bool cancelled_ = false;
  std::string notes_, time_notes_, time_refusal_;
};

std::optional<Outcome> EmptyPathRefusal(const std::string& original_path, const std::string& new_path) {
  if (original_path.empty()) return Outcome::Refused(Refusal::EmptyOriginalPath);
  if (new_path.empty()) return Outcome::Refused(Refusal::EmptyNewPath);
  return std::nullopt;
}

std::vector<TimingStep> OneStep(TimingStep step) {
  std::vector<TimingStep> steps;
  steps.push_back(std::move(step));
  return steps;
}

Outcome Retime(const std::string& original_path, const std::string& new_path, TimingStep step,
               RunOptions options) {
  std::unique_ptr<LineReader> reader = detail::OpenOriginal(original_path);
  Retimer retimer(OneStep(std::move(step)), new_path, {}, std::move(options));
  retimer.ReadAll(*reader);
  retimer.NoteInputEnd(*reader);
  Outcome outcome = retimer.Finish(new_path);
  reader->Close();
  return outcome;
}

TimingStep StepFor(const RetimeOptions& options) {
  TimingStep step;
  step.selection = options.selection;
  return step;
}

RunOptions RunOptionsFor(const RetimeOptions& options) {
  RunOptions run;
  run.keep_malformed = options.keep_malformed;
  run.times = options.times;
  run.fps = options.fps;
  return run;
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
  detail::HoldingLines<Source> holding{source, hold};
  detail::NumberedLines lines(holding, detail::FirstLine::Head);
  while (lines.number() < last && lines.Next()) {
    const std::int64_t number = lines.number();
    if (number == 1 && lines.head().rate_line) {
      found.rate_line = lines.head().rate_line->rate;
      found.rate_line_text = lines.head().rate_line->text;
    }
    if (number != first && number != second) continue;
    if (!found.refusal.empty()) continue;
    const ClassifiedLine classified = ClassifyLine(lines.text(), lines.AtRateLine());
    if (std::optional<std::string> refusal = AnchorRefusal(number, classified))
      found.refusal = std::move(*refusal);
    else
      (number == first ? found.first : found.second) = *classified.frames.start;
  }
  if (found.refusal.empty() && lines.number() < last) found.refusal = MissingAnchorReason(lines.number(), last);
  return found;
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

// The second reading, after the first has found what the mapping needs:
// the lines held from a stream and then the rest of it, or the file read
// again by a second reader while the first still holds it, so that nobody
// can change it between the readings.
void ReadAgain(Retimer& retimer, LineReader& reader, bool stream, detail::HeldLines& held,
               const std::string& original_path) {
  if (stream) {
    detail::ReplayedLines<LineReader> source{held, reader};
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

}  // namespace

Outcome ShiftFrames(const std::string& original_path, const std::string& new_path, std::int32_t offset,
                    const RetimeOptions& options) {
  if (auto refused = EmptyPathRefusal(original_path, new_path)) return *refused;
  if (offset == 0) return Outcome::Refused(Refusal::ZeroOffset);
  TimingStep step = StepFor(options);
  step.clamp = options.clamp;
  step.mapping = FrameMapping::Offset(offset);
  return Retime(original_path, new_path, std::move(step), RunOptionsFor(options));
}

Outcome ShiftByTime(const std::string& original_path, const std::string& new_path, const TypedTime& offset,
                    const RetimeOptions& options) {
  if (auto refused = EmptyPathRefusal(original_path, new_path)) return *refused;
  TimingStep step = StepFor(options);
  step.clamp = options.clamp;
  RunOptions run = RunOptionsFor(options);
  run.offset_time = offset;
  return Retime(original_path, new_path, std::move(step), std::move(run));
}

Outcome ConvertFrameRate(const std::string& original_path, const std::string& new_path,
                         std::optional<Rate> from, Rate to, std::string_view to_text,
                         const RetimeOptions& options) {
  if (auto refused = EmptyPathRefusal(original_path, new_path)) return *refused;
  TimingStep step = StepFor(options);
  if (from) step.mapping = FrameMapping::Rates(*from, to);
  step.to = to;
  step.rate_text = std::string(to_text);
  RunOptions run = RunOptionsFor(options);
  run.time_rate = from;
  return Retime(original_path, new_path, std::move(step), std::move(run));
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
  SyncPlan plan = PlanSync(first, second, static_cast<std::int32_t>(x.first), static_cast<std::int32_t>(x.second),
                           options.selection, x.rate_line ? x.rate_line->rate : std::nullopt, x.rate_line_text);
  if (!plan.step) return Outcome::RefusedBecause(plan.refusal);
  Retimer retimer(OneStep(std::move(*plan.step)), new_path, {}, RunOptionsFor(options));
  ReadAgain(retimer, *reader, stream, held, original_path);
  for (const std::string& note : notes) retimer.AddTimeNote(note);
  retimer.AddNote(plan.note);
  Outcome outcome = retimer.Finish(new_path);
  reader->Close();
  return outcome;
}

Outcome SaveRetimed(const std::string& original_path, const std::string& new_path, std::vector<TimingStep> steps,
                    const SaveChecks& checks) {
  if (auto refused = EmptyPathRefusal(original_path, new_path)) return *refused;
  std::unique_ptr<LineReader> reader = detail::OpenOriginal(original_path);
  reader->HashBytes();
  if (checks.size && reader->FileSize() != *checks.size) return Outcome::RefusedBecause(kOriginalChangedReason);
  if (checks.identity) {
    const std::optional<sys::FileIdentity> now = reader->Identity();
    if (now && !sys::SameFile(*now, *checks.identity)) return Outcome::RefusedBecause(kOriginalChangedReason);
  }
  Retimer retimer(std::move(steps), new_path, checks.progress);
  retimer.ReadAll(*reader);
  // Read whole, what it read must be what the steps were made on; the new
  // file waits unwritten until Finish.
  if (retimer.lines() && ((checks.lines && *retimer.lines() != *checks.lines) ||
                          (checks.bytes_hash && reader->BytesHash() != *checks.bytes_hash)))
    return Outcome::RefusedBecause(kOriginalChangedReason);
  retimer.NoteInputEnd(*reader);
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
  detail::HoldingLines<Source> holding{source, hold};
  detail::NumberedLines lines(holding, detail::FirstLine::Head);
  while (lines.Next()) {
    if (lines.AtRateLine()) {
      found.rate_line = lines.head().rate_line->rate;
      found.rate_line_text = lines.head().rate_line->text;
      continue;
    }
    const ClassifiedLine classified = ClassifyLine(lines.text(), false);
    if (classified.kind == LineKind::Subtitle && classified.frames.start && classified.frames.end)
      found.lines.push_back({lines.number(), *classified.frames.start, *classified.frames.end});
  }
  found.count = lines.number();
  return found;
}

}  // namespace

AlignRates ChooseAlignRates(const std::optional<RateReading>& rate_line, std::string_view rate_line_text,
                            std::optional<Rate> given, OriginalRateSource given_source,
                            std::optional<Rate> video_rate, const char* no_rate) {
  AlignRates rates;
  rates.video_rate = video_rate;
  if (rate_line && rate_line->rate) {
    rates.rate = rate_line->rate;
  } else if (given) {
    rates.rate = given;
    rates.source = given_source;
  } else if (video_rate) {
    rates.rate = video_rate;
    rates.source = OriginalRateSource::Video;
  } else if (rate_line) {  // a rate stated that cannot be used, and none given
    rates.refusal = RateReason(kRateLineRate, rate_line_text, *rate_line);
    return rates;
  } else {
    rates.refusal = no_rate;
    return rates;
  }
  const RateRatio one{*rates.rate, *rates.rate, {}, {}};
  if (!ScaleOf(one, *rates.rate, rates.NewRate())) rates.refusal = RatesApartReason(*rates.rate, rates.NewRate());
  return rates;
}

AlignOptions AlignOptionsFor(const AlignRates& rates, std::vector<RateRatio> ratios, std::int64_t max_offset_ms,
                             bool splits) {
  return {rates.NewRate(), std::move(ratios), max_offset_ms, splits, *rates.rate};
}

std::optional<Alignment> AlignLines(const std::vector<AlignLine>& lines, std::int64_t line_count,
                                    const Timeline& reference, const AlignOptions& options) {
  std::optional<Alignment> found = Align(lines, reference, options);
  if (!found) return found;
  // The runs as the file holds them: from line 1, each up to the next one.
  std::vector<AlignRun>& runs = found->runs;
  for (std::size_t k = 0; k < runs.size(); ++k)
    runs[k].last_line = k + 1 < runs.size() ? runs[k + 1].first_line - 1 : line_count;
  runs.front().first_line = 1;
  return found;
}

TimingStep AlignedStep(const Alignment& alignment, const AlignRates& rates, bool clamp) {
  TimingStep step;
  step.clamp = clamp;
  const FrameScale scale = *ScaleOf(alignment.ratios[alignment.ratio], *rates.rate, rates.NewRate());
  step.mapping = FrameMapping::Scaled(scale.num, scale.den, alignment.runs.front().offset);
  for (std::size_t k = 1; k < alignment.runs.size(); ++k)
    step.runs.emplace_back(alignment.runs[k].first_line,
                           FrameMapping::Scaled(scale.num, scale.den, alignment.runs[k].offset));
  if (rates.video_rate) {
    step.to = rates.video_rate;
    step.rate_text = RateName(*rates.video_rate);
  }
  return step;
}

std::string NothingToAlignReason(const std::vector<AlignLine>& lines, const Timeline& reference,
                                 std::string_view empty_reference) {
  if (lines.empty()) return kNoLinesToAlignReason;
  if (reference.spans.empty() && !empty_reference.empty()) return std::string(empty_reference);
  return kNoSpansToAlignReason;
}

AlignResult AlignFrames(const std::string& original_path, const std::string& new_path, const Timeline& reference,
                        const AlignRequest& request) {
  AlignResult result;
  auto refuse = [&result](Outcome outcome) {
    result.outcome = std::move(outcome);
    return result;
  };
  if (auto refused = EmptyPathRefusal(original_path, new_path)) return refuse(*refused);
  std::unique_ptr<LineReader> reader = detail::OpenOriginal(original_path);
  reader->LimitLines(kLongestLine);
  const bool stream = IsStream(original_path, *reader);
  detail::HeldLines held(FolderPart(new_path));
  const AlignSource source = ReadAlignLines(*reader, stream ? &held : nullptr);
  const AlignRates rates = ChooseAlignRates(source.rate_line, source.rate_line_text, request.fps,
                                            OriginalRateSource::Option, request.video_rate, kAlignNeedsRateReason);
  result.rate = rates.rate;
  result.rate_source = rates.source;
  if (!rates.refusal.empty()) return refuse(Outcome::RefusedBecause(rates.refusal));
  const Rate new_rate = rates.NewRate();

  result.alignment = AlignLines(source.lines, source.count, reference,
                                AlignOptionsFor(rates, request.ratios, request.max_offset_ms, request.splits));
  if (!result.alignment)
    return refuse(Outcome::RefusedBecause(NothingToAlignReason(source.lines, reference, request.empty_reference)));
  const Alignment& found = *result.alignment;
  if (!found.clear && !request.force) return refuse(Outcome::RefusedBecause(NoClearMatchReason(found, new_rate)));

  RunOptions run;
  run.keep_malformed = request.keep_malformed;
  Retimer retimer(OneStep(AlignedStep(found, rates, request.clamp)), new_path, {}, run);
  ReadAgain(retimer, *reader, stream, held, original_path);
  retimer.AddNote(AlignmentNote(found, *result.rate, result.rate_source, request.video_rate, request.reference));
  result.outcome = retimer.Finish(new_path);
  result.written = !result.outcome.refused();
  reader->Close();
  return result;
}

}  // namespace krel
