// The timing commands: one reading loop for shift, fps and sync.
#include "krel/retime.h"

#include <memory>
#include <vector>
#include <utility>

#include "decimal.h"
#include "krel/align.h"
#include "frame_groups.h"
#include "krel/file_head.h"
#include "krel/frame_mapping.h"
#include "krel/integrity.h"
#include "krel/line_list.h"
#include "krel/line_reader.h"
#include "krel/line_rule.h"
#include "krel/messages.h"
#include "krel/paths.h"
#include "original_file.h"

namespace krel {
namespace {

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

// What a run builds: nothing is written until the whole file has been read.
class Retimer {
 public:
  // Both lists wait in scratch files beside the new file, as Generate's do;
  // a new file for standard output stays in memory, to be written from there.
  Retimer(std::vector<TimingStep> steps, const std::string& new_path, ReadProgress progress = {})
      : runner_(std::move(steps)),
        output_(new_path == kStandardStream ? LineList() : LineList(FolderPart(new_path))),
        entries_(FolderPart(new_path)),
        progress_(std::move(progress)) {}

  template <class Source>
  void ReadAll(Source& source) {
    std::int64_t number = 0;
    while (!source.AtEnd() && refusal().empty()) {
      std::string_view line = source.ReadLine();
      ++number;
      if constexpr (requires { source.BytesRead(); }) {
        if ((number & kProgressLines) == 0 && progress_ && !progress_(source.BytesRead(), source.FileSize())) {
          cancelled_ = true;
          return;
        }
      }
      if (number == 1 && FirstLine(line)) continue;
      if (!refusal().empty()) return;
      if (IsValidLine(line))
        Line(number, line);
      else
        AppendErrorEntry(entries_, number, line);
    }
    if (refusal().empty()) lines_ = number;
    if (number == 0 && runner_.NeedsRateLine()) no_rate_line_ = true;
  }

  // The lines read, once ReadAll has read them all.
  std::optional<std::int64_t> lines() const noexcept { return lines_; }

  Outcome Finish(const std::string& new_path) {
    if (cancelled_) return Outcome::RefusedBecause(kCancelledReason);
    if (!refusal().empty()) return Outcome::RefusedBecause(refusal());
    detail::SaveNewFile(output_, new_path);
    const auto errors = static_cast<std::int64_t>(entries_.Count());
    std::string report_path = errors == 0 ? std::string() : ErrorReportPath(new_path);
    std::string message = RetimedMessage(new_path == kStandardStream ? kStandardOutputName : new_path, errors,
                                         report_path, runner_.counts(), note_);
    if (errors != 0) WriteErrorReport(entries_, report_path);
    return Outcome::Message(std::move(message));
  }

  void SetNote(std::string note) { note_ = std::move(note); }

 private:
  // The progress is told every so many lines: 65536.
  static constexpr std::int64_t kProgressLines = 0xFFFF;

  std::string refusal() const {
    return no_rate_line_ ? std::string(kNoFrameRateLineReason) : runner_.refusal();
  }

  // Takes off the mark; true when the line was the frame-rate line, written.
  bool FirstLine(std::string_view& line) {
    lead_ = TakeUtf8Mark(line);
    const std::optional<FrameRateLine> rate_line = ReadFrameRateLine(line);
    const std::optional<std::string_view> rate_text =
        runner_.RateLine(rate_line ? std::optional<Rate>(rate_line->rate) : std::nullopt);
    if (!rate_line) return false;
    if (rate_text)
      Write({rate_line->frames, *rate_text});
    else
      Write({line});
    return true;
  }

  void Line(std::int64_t number, std::string_view line) {
    const detail::FrameGroups groups = detail::ReadFrameGroups(line);
    LineFrames frames;
    if (groups.closed) frames = {detail::FrameNumber(groups.start), detail::FrameNumber(groups.end)};
    if (!runner_.Map(number, groups.closed, frames) || !groups.closed) return Write({line});
    if (!runner_.refusal().empty()) return;
    char start_room[detail::kMaxDecimal], end_room[detail::kMaxDecimal];
    const std::string_view new_start = frames.start ? Decimal(*frames.start, start_room) : groups.start;
    const std::string_view new_end = frames.end ? Decimal(*frames.end, end_room) : groups.end;
    Write({"{", new_start, "}{", new_end, "}", groups.rest});
  }

  static std::string_view Decimal(std::int32_t frame, char (&room)[detail::kMaxDecimal]) noexcept {
    return {room, static_cast<std::size_t>(detail::WriteDecimal(room, frame) - room)};
  }

  // One line of the new file; the first one gets the mark in front.
  void Write(std::initializer_list<std::string_view> pieces) {
    std::string_view parts[7];  // the mark and at most six pieces
    std::size_t n = 0;
    parts[n++] = lead_;
    for (std::string_view piece : pieces) parts[n++] = piece;
    output_.Append({parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], parts[6]});
    lead_ = {};
  }

  StepRunner runner_;
  LineList output_;
  LineList entries_;
  ReadProgress progress_;
  std::string_view lead_;
  std::optional<std::int64_t> lines_;
  bool no_rate_line_ = false;
  bool cancelled_ = false;
  std::string note_;
};

std::optional<Outcome> EmptyPathRefusal(const std::string& original_path, const std::string& new_path) {
  if (original_path.empty()) return Outcome::Refused(Refusal::EmptyOriginalPath);
  if (new_path.empty()) return Outcome::Refused(Refusal::EmptyNewPath);
  return std::nullopt;
}

Outcome Retime(const std::string& original_path, const std::string& new_path, TimingStep step) {
  std::unique_ptr<LineReader> reader = detail::OpenOriginal(original_path);
  std::vector<TimingStep> steps;
  steps.push_back(std::move(step));
  Retimer retimer(std::move(steps), new_path);
  retimer.ReadAll(*reader);
  Outcome outcome = retimer.Finish(new_path);
  reader->Close();
  return outcome;
}

TimingStep StepFor(const RetimeOptions& options) {
  TimingStep step;
  step.selection = options.selection;
  return step;
}

// The start frames of the two anchor lines, or why they cannot serve.
struct AnchorFrames {
  std::int64_t first = -1, second = -1;
  std::string refusal;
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
    if (number != first && number != second) continue;
    if (!found.refusal.empty()) continue;
    if (number == 1) TakeUtf8Mark(line);
    const ClassifiedLine classified = ClassifyLine(number, line);
    if (std::optional<std::string> refusal = AnchorRefusal(number, classified))
      found.refusal = std::move(*refusal);
    else
      (number == first ? found.first : found.second) = *classified.frames.start;
  }
  if (found.refusal.empty() && number < last) found.refusal = MissingAnchorReason(number, last);
  return found;
}

}  // namespace

Outcome ShiftFrames(const std::string& original_path, const std::string& new_path, std::int32_t offset,
                    const RetimeOptions& options) {
  if (auto refused = EmptyPathRefusal(original_path, new_path)) return *refused;
  if (offset == 0) return Outcome::Refused(Refusal::ZeroOffset);
  TimingStep step = StepFor(options);
  step.clamp = options.clamp;
  step.mapping = FrameMapping::Offset(offset);
  return Retime(original_path, new_path, std::move(step));
}

Outcome ConvertFrameRate(const std::string& original_path, const std::string& new_path,
                         std::optional<Rate> from, Rate to, std::string_view to_text,
                         const RetimeOptions& options) {
  if (auto refused = EmptyPathRefusal(original_path, new_path)) return *refused;
  TimingStep step = StepFor(options);
  if (from) step.mapping = FrameMapping::Rates(*from, to);
  step.to = to;
  step.rate_text = std::string(to_text);
  return Retime(original_path, new_path, std::move(step));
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
  SyncPlan plan = PlanSync(first, second, static_cast<std::int32_t>(x.first), static_cast<std::int32_t>(x.second),
                           options.selection);
  if (!plan.step) return Outcome::RefusedBecause(plan.refusal);
  std::vector<TimingStep> steps;
  steps.push_back(std::move(*plan.step));
  Retimer retimer(std::move(steps), new_path);
  retimer.SetNote(std::move(plan.note));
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

Outcome SaveRetimed(const std::string& original_path, const std::string& new_path, std::vector<TimingStep> steps,
                    const SaveChecks& checks) {
  if (auto refused = EmptyPathRefusal(original_path, new_path)) return *refused;
  std::unique_ptr<LineReader> reader = detail::OpenOriginal(original_path);
  if (checks.size && reader->FileSize() != *checks.size) return Outcome::RefusedBecause(kOriginalChangedReason);
  Retimer retimer(std::move(steps), new_path, checks.progress);
  retimer.ReadAll(*reader);
  if (checks.lines && retimer.lines() && *retimer.lines() != *checks.lines)
    return Outcome::RefusedBecause(kOriginalChangedReason);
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
    const ClassifiedLine classified = ClassifyLine(number, line);
    if (classified.kind == LineKind::Subtitle && classified.frames.start && classified.frames.end)
      found.lines.push_back({number, *classified.frames.start, *classified.frames.end});
  }
  found.count = number;
  return found;
}

}  // namespace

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

TimingStep AlignedStep(const Alignment& alignment, bool clamp) {
  TimingStep step;
  step.clamp = clamp;
  const RateRatio& ratio = alignment.ratios[alignment.ratio];
  step.mapping = FrameMapping::Stretch(ratio.from, ratio.to, alignment.runs.front().offset);
  for (std::size_t k = 1; k < alignment.runs.size(); ++k)
    step.runs.emplace_back(alignment.runs[k].first_line,
                           FrameMapping::Stretch(ratio.from, ratio.to, alignment.runs[k].offset));
  return step;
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
  result.alignment = AlignLines(source.lines, source.count, reference, options);
  if (!result.alignment)
    return refuse(Outcome::RefusedBecause(source.lines.empty() ? kNoLinesToAlignReason : kNoSpansToAlignReason));
  const Alignment& found = *result.alignment;
  if (!found.clear && !request.force) return refuse(Outcome::RefusedBecause(NoClearMatchReason(found, *result.rate)));

  std::vector<TimingStep> steps;
  steps.push_back(AlignedStep(found, request.clamp));
  Retimer retimer(std::move(steps), new_path);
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
