// Timing steps applied to the lines in memory, through the runner that saving uses.
#include "krel/timing_edits.h"

#include <utility>

namespace krel {
namespace {

// Bits of the one byte kept per line in marks_; a line can have both set, giving 3.
constexpr std::uint8_t kOverlaps = 1, kOutOfOrder = 2;

// What a runner does to the document's lines from the frames given, into
// frames; rate is the frame-rate line's as it stands, typed as text.
struct RunResult {
  std::string refusal;
  RetimeCounts counts;
};
// Frames change in place line by line, and the loop stops at the first refusal, so Apply hands in
// a copy that it keeps only when no refusal comes.
RunResult RunOver(const SubtitleDocument& document, StepRunner& runner, const std::optional<RateReading>& rate,
                  std::string_view text, std::vector<SubtitleDocument::PackedFrames>& frames) {
  RunResult result;
  // An empty document gives the runner no rate line and no lines, and is refused only when the
  // runner needs a rate line.
  if (document.Lines() == 0) {
    if (runner.NeedsRateLine()) result.refusal = kNoFrameRateLineReason;
    return result;
  }
  runner.RateLine(document.Kind(1) == LineKind::FrameRateLine ? rate : std::nullopt, text);
  for (std::int64_t number = 1; number <= document.Lines() && runner.refusal().empty(); ++number) {
    const LineKind kind = document.Kind(number);
    if (kind != LineKind::Subtitle && kind != LineKind::Unclosed) continue;
    auto& packed = frames[static_cast<std::size_t>(number - 1)];
    LineFrames line = SubtitleDocument::Unpack(packed);
    // Map is told whether the line is closed, since Unclosed lines are mapped too.
    runner.Map(number, kind == LineKind::Subtitle, line);
    packed = SubtitleDocument::Pack(line);
  }
  result.refusal = runner.refusal();
  result.counts = runner.counts();
  return result;
}

}  // namespace

// Marks are computed here so that Marks and the totals can be read before any step is applied.
TimingEdits::TimingEdits(const SubtitleDocument& document)
    : document_(document),
      frames_(document.PackedLineFrames()),
      rate_text_(document.RateText()),
      rate_(document.RateLineReading()) {
  Mark();
}

// On refusal nothing is kept, though the run's counts are still returned.
TimingEdits::Applied TimingEdits::Apply(TimingStep step) {
  Applied applied;
  std::vector<TimingStep> one;
  one.push_back(std::move(step));
  StepRunner runner(std::move(one));
  std::vector<SubtitleDocument::PackedFrames> frames = frames_;
  const RunResult run = RunOver(document_, runner, rate_, rate_text_.value_or(std::string()), frames);
  applied.counts = run.counts;
  if (!run.refusal.empty()) {
    applied.refusal = run.refusal;
    return applied;
  }
  // Counts lines whose packed frames differ, plus one more below when the frame-rate line's text
  // changes.
  for (std::size_t i = 0; i < frames.size(); ++i) applied.changed += frames[i] != frames_[i];
  frames_ = std::move(frames);
  // Kept settled: a later replay or save maps this step from the rate it had now.
  steps_.push_back(runner.steps().front());
  const std::optional<std::string> old_text = rate_text_;
  TakeRateLine(runner);
  if (rate_text_ != old_text) ++applied.changed;
  Mark();
  return applied;
}

// Steps are not reversed: the remaining ones are replayed from the document's own frames.
void TimingEdits::Undo() {
  if (steps_.empty()) return;
  steps_.pop_back();
  Replay();
}

// The lines from the document's through every step, all in one run.
void TimingEdits::Replay() {
  frames_ = document_.PackedLineFrames();
  rate_text_ = document_.RateText();
  rate_ = document_.RateLineReading();
  StepRunner runner(steps_);
  // This run's refusal and counts are not used here.
  RunOver(document_, runner, rate_, rate_text_.value_or(std::string()), frames_);
  TakeRateLine(runner);
  Mark();
}

// The frame-rate line as the runner's steps leave it.
void TimingEdits::TakeRateLine(const StepRunner& runner) {
  // A document with no frame-rate line text has none for a step to change.
  if (!rate_text_) return;
  const std::vector<TimingStep>& steps = runner.steps();
  for (std::size_t k = 0; k < steps.size(); ++k) {
    const TimingStep& step = steps[k];
    if (!step.rate_text || !step.given.empty() || runner.LeftOut(k) || !step.selection.SelectsLine(1)) continue;
    rate_text_ = *step.rate_text;
    rate_ = RateReading{step.to, RateProblem::None, {}};
  }
}

// Flags and totals are rebuilt from scratch; only subtitle lines with a start that can be read go
// through LineOrder, in line order, and the others keep 0.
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
  // Both anchors passed AnchorRefusal above before their starts are read here.
  return krel::PlanSync(first, second, *Frames(first.line).start, *Frames(second.line).start, selection,
                        RateLineRate(), rate_text_.value_or(std::string()));
}

// Follows the tidy command's order: a selected closed line waits for the next subtitle line with a
// start that can be read, selected or not, and only ends that a rule moved become given frames.
TimingEdits::TidyPlan TimingEdits::PlanTidy(const TidyRules& rules, const Selection& selection) const {
  TidyPlan plan;
  plan.refusal = TidyRulesRefusal(rules);
  if (!plan.refusal.empty()) return plan;
  TimingStep step;
  // A line waits for the next start that can be read: only a closed line's start is a neighbour.
  std::int64_t waiting = 0;
  LineFrames waiting_frames;
  const auto settle = [&](std::optional<std::int64_t> next_start) {
    // 0 means nothing waits, since line numbers start at 1.
    if (waiting == 0) return;
    const TidiedEnd tidied = TidyEnd(*waiting_frames.start, *waiting_frames.end, next_start, rules);
    CountTidied(tidied, plan.counts);
    if (tidied.rule)
      step.given.emplace_back(waiting, LineFrames{waiting_frames.start, static_cast<std::int32_t>(tidied.end)});
    waiting = 0;
  };
  for (std::int64_t number = 1; number <= document_.Lines(); ++number) {
    if (document_.Kind(number) != LineKind::Subtitle) continue;
    const LineFrames frames = Frames(number);
    // A line without a start that can be read neither settles the waiting line nor waits itself.
    if (!frames.start) continue;
    settle(*frames.start);
    // An unselected line, or one without an end, still serves as the neighbour of the line before
    // it.
    if (frames.end && selection.Selects(number, frames.start)) {
      waiting = number;
      waiting_frames = frames;
    }
  }
  // The last waiting line has no next start, so only the duration rules apply to it.
  settle(std::nullopt);
  // The refusal still comes with the counts filled in.
  if (step.given.empty()) {
    plan.refusal = kNothingToTidyReason;
    return plan;
  }
  plan.step = std::move(step);
  return plan;
}

SaveChecks TimingEdits::Checks() const {
  SaveChecks checks;
  checks.size = document_.FileSize();
  checks.lines = document_.Lines();
  checks.identity = document_.Identity();
  checks.bytes_hash = document_.BytesHash();
  return checks;
}

}  // namespace krel
