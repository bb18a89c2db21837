// Timing steps applied to the lines in memory, through the runner that saving uses.
#include "krel/timing_edits.h"

#include <utility>

namespace krel {
namespace {

constexpr std::uint8_t kOverlaps = 1, kOutOfOrder = 2;

// What a runner does to the document's lines from the frames given, into out;
// the rate line's new text when it changes.
struct RunResult {
  std::optional<std::string_view> rate_text;
  std::string refusal;
  RetimeCounts counts;
};
RunResult RunOver(const SubtitleDocument& document, StepRunner& runner, std::optional<Rate> rate,
                  std::vector<SubtitleDocument::PackedFrames>& frames) {
  RunResult result;
  if (document.Lines() == 0) {
    if (runner.NeedsRateLine()) result.refusal = kNoFrameRateLineReason;
    return result;
  }
  result.rate_text = runner.RateLine(document.Kind(1) == LineKind::FrameRateLine ? rate : std::nullopt);
  for (std::int64_t number = 1; number <= document.Lines() && result.refusal.empty() && runner.refusal().empty();
       ++number) {
    const LineKind kind = document.Kind(number);
    if (kind != LineKind::Subtitle && kind != LineKind::Unclosed) continue;
    auto& packed = frames[static_cast<std::size_t>(number - 1)];
    LineFrames line = SubtitleDocument::Unpack(packed);
    runner.Map(number, kind == LineKind::Subtitle, line);
    packed = SubtitleDocument::Pack(line);
  }
  if (result.refusal.empty()) result.refusal = runner.refusal();
  result.counts = runner.counts();
  return result;
}

}  // namespace

TimingEdits::TimingEdits(const SubtitleDocument& document)
    : document_(document),
      frames_(document.PackedLineFrames()),
      rate_text_(document.RateText()),
      rate_(document.RateLineRate()) {
  Mark();
}

TimingEdits::Applied TimingEdits::Apply(TimingStep step) {
  Applied applied;
  std::vector<TimingStep> one;
  one.push_back(step);
  StepRunner runner(std::move(one));
  std::vector<SubtitleDocument::PackedFrames> frames = frames_;
  const RunResult run = RunOver(document_, runner, rate_, frames);
  applied.counts = run.counts;
  if (!run.refusal.empty()) {
    applied.refusal = run.refusal;
    return applied;
  }
  for (std::size_t i = 0; i < frames.size(); ++i) applied.changed += frames[i] != frames_[i];
  if (run.rate_text) {
    if (!rate_text_ || *run.rate_text != *rate_text_) ++applied.changed;
    rate_text_ = std::string(*run.rate_text);
    rate_ = step.to;
  }
  frames_ = std::move(frames);
  steps_.push_back(std::move(step));
  Mark();
  return applied;
}

void TimingEdits::Undo() {
  if (steps_.empty()) return;
  steps_.pop_back();
  Replay();
}

// The lines from the document's through every step, all in one run.
void TimingEdits::Replay() {
  frames_ = document_.PackedLineFrames();
  rate_text_ = document_.RateText();
  rate_ = document_.RateLineRate();
  StepRunner runner(steps_);
  const RunResult run = RunOver(document_, runner, rate_, frames_);
  if (run.rate_text) {
    rate_text_ = std::string(*run.rate_text);
    for (const TimingStep& step : steps_)
      if (step.rate_text && step.selection.SelectsLine(1)) rate_ = step.to;
  }
  Mark();
}

void TimingEdits::Mark() {
  marks_.assign(frames_.size(), 0);
  overlaps_ = out_of_order_ = 0;
  LineOrder order;
  for (std::int64_t number = 1; number <= document_.Lines(); ++number) {
    if (document_.Kind(number) != LineKind::Subtitle) continue;
    const LineFrames frames = Frames(number);
    if (!frames.start) continue;
    const LineOrder::Marks marks = order.Next(*frames.start, frames.end);
    marks_[static_cast<std::size_t>(number - 1)] =
        static_cast<std::uint8_t>((marks.overlaps ? kOverlaps : 0) | (marks.out_of_order ? kOutOfOrder : 0));
    overlaps_ += marks.overlaps;
    out_of_order_ += marks.out_of_order;
  }
}

LineOrder::Marks TimingEdits::Marks(std::int64_t number) const noexcept {
  const std::uint8_t marks = marks_[static_cast<std::size_t>(number - 1)];
  return {(marks & kOverlaps) != 0, (marks & kOutOfOrder) != 0};
}

std::vector<AlignLine> TimingEdits::AlignableLines() const {
  std::vector<AlignLine> lines;
  for (std::int64_t number = 1; number <= document_.Lines(); ++number) {
    if (document_.Kind(number) != LineKind::Subtitle) continue;
    const LineFrames frames = Frames(number);
    if (frames.start && frames.end) lines.push_back({number, *frames.start, *frames.end});
  }
  return lines;
}

SyncPlan TimingEdits::PlanSync(Anchor first, Anchor second, const Selection& selection) const {
  SyncPlan plan;
  if (first.line == second.line) {
    plan.refusal = kSameAnchorLineReason;
    return plan;
  }
  // In line order, as sync reads them: the first anchor that cannot serve names the reason.
  const std::int64_t lines = document_.Lines();
  const std::int64_t low = first.line < second.line ? first.line : second.line;
  const std::int64_t high = first.line < second.line ? second.line : first.line;
  for (const std::int64_t number : {low, high}) {
    if (number < 1 || number > lines) break;
    const ClassifiedLine line{document_.Kind(number), Frames(number)};
    if (std::optional<std::string> refusal = AnchorRefusal(number, line)) {
      plan.refusal = std::move(*refusal);
      return plan;
    }
  }
  if (low < 1 || high > lines) {
    plan.refusal = MissingAnchorReason(lines, high);
    return plan;
  }
  return krel::PlanSync(first, second, *Frames(first.line).start, *Frames(second.line).start, selection);
}

SaveChecks TimingEdits::Checks() const {
  SaveChecks checks;
  checks.size = document_.FileSize();
  checks.lines = document_.Lines();
  return checks;
}

}  // namespace krel
