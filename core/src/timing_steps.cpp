// The timing steps: one line's frames through every step that selects it.
#include "krel/timing_steps.h"

#include <algorithm>

#include "frame_groups.h"
#include "krel/decimal_number.h"
#include "krel/file_head.h"
#include "krel/frame_number.h"
#include "krel/line_rule.h"
#include "decimal.h"

namespace krel {
namespace {

constexpr std::int32_t kMaxFrame = kMaxFrameNumber;

}  // namespace

namespace {

// The frames given for the line, or nothing when it is not listed.
const LineFrames* GivenFor(const TimingStep& step, std::int64_t number) noexcept {
  // Binary search that assumes step.given is sorted by line number; for a repeated number it finds
  // the first entry, and the pointer stays valid only while step.given is unchanged.
  const auto found = std::lower_bound(step.given.begin(), step.given.end(), number,
                                      [](const auto& entry, std::int64_t n) { return entry.first < n; });
  return found != step.given.end() && found->first == number ? &found->second : nullptr;
}

}  // namespace

const FrameMapping& TimingStep::MappingFor(std::int64_t line) const noexcept {
  const FrameMapping* found = &*mapping;
  for (const auto& [first, run] : runs) {
    if (first > line) break;
    found = &run;
  }
  return *found;
}

ClassifiedLine ClassifyLine(std::string_view line, bool rate_line) noexcept {
  // A frame-rate line is reported as such before any check, so it is never parsed as a subtitle.
  if (rate_line) return {LineKind::FrameRateLine, {}};
  if (!IsValidLine(line)) return {LineKind::Malformed, {}};
  const detail::FrameGroups groups = detail::ReadFrameGroups(line);
  if (!groups.closed) return {LineKind::Unclosed, {}};
  return {LineKind::Subtitle, {ParseFrameNumber(groups.start), ParseFrameNumber(groups.end)}};
}

void StepRunner::RateLine(const std::optional<RateReading>& rate, std::string_view text) {
  std::optional<Rate> now = rate ? rate->rate : std::nullopt;
  for (TimingStep& step : steps_) {
    if (!step.given.empty()) continue;
    if (!step.mapping) {
      if (!rate) {
        refusal_ = kNoFrameRateLineReason;
        return;
      }
      if (!now) {
        refusal_ = RateReason(kRateLineRate, text, *rate);
        return;
      }
      step.mapping = FrameMapping::Rates(*now, *step.to);
    }
    if (rate && step.rate_text && step.selection.SelectsLine(1)) {
      now = step.to;
      text = *step.rate_text;
    }
  }
}

bool StepRunner::ChangesRateLine() const noexcept {
  for (const TimingStep& step : steps_)
    if (step.rate_text && step.given.empty()) return true;
  return false;
}

bool StepRunner::NeedsRateLine() const noexcept {
  for (const TimingStep& step : steps_)
    if (!step.mapping && step.given.empty()) return true;
  return false;
}

// Steps run in order, and each sees the frames as earlier steps left them, so a step's selection
// tests the already changed start. A step skipped by its selection is marked in left_out_, while a
// step with given frames that does not list the line is not.
bool StepRunner::Map(std::int64_t number, bool closed, LineFrames& frames) {
  bool selected = false, unadjustable = false;
  for (std::size_t k = 0; k < steps_.size(); ++k) {
    const TimingStep& step = steps_[k];
    const LineFrames* given = nullptr;
    if (!step.given.empty()) {
      if (!(given = GivenFor(step, number))) continue;
    } else if (!step.selection.Selects(number, frames.start)) {
      left_out_[k] = true;
      continue;
    }
    selected = true;
    // An unclosed line, or one missing either frame, still counts as selected but is counted once
    // as unadjustable.
    if (!closed || !frames.start || !frames.end) unadjustable = true;
    if (!closed) continue;
    if (given) {
      // Given frames replace only the ends that both the line and the list have.
      if (frames.start && given->start) frames.start = given->start;
      if (frames.end && given->end) frames.end = given->end;
      continue;
    }
    const FrameMapping& mapping = step.MappingFor(number);
    if (frames.start) frames.start = Bounded(mapping.Map(*frames.start), step, number, true, *frames.start);
    if (frames.end) frames.end = Bounded(mapping.Map(*frames.end), step, number, false, *frames.end);
  }
  // No step took the line: it is counted as unselected and reported as unmapped.
  if (!selected) {
    ++counts_.unselected;
    return false;
  }
  if (unadjustable) ++counts_.unadjustable;
  return true;
}

std::int32_t StepRunner::OutOfRange(WideInt value, const TimingStep& step, std::int64_t number, bool start,
                                    std::int32_t old) {
  // Without clamping only the first out-of-range value sets the refusal, and the old frame is
  // kept. With clamping the value is pinned by its sign, so -5 gives 0 and anything above the
  // range gives kMaxFrame.
  if (!step.clamp) {
    if (refusal_.empty()) refusal_ = OutOfRangeReason(number, start, detail::Decimal128(value));
    return old;
  }
  ++counts_.clamped;
  return value < 0 ? 0 : kMaxFrame;
}

bool FirstLineWatch::Pass(std::int64_t number, std::string_view written) {
  // The watch closes on the first line passed, whatever that line holds.
  open_ = false;
  if (!ReadFrameRateLine(written)) return true;
  refusal_ = RateLineShapeReason(number, written);
  return false;
}

bool FirstLineWatch::Pass(std::int64_t number, std::int32_t start, std::int32_t end, std::string_view rest) {
  open_ = false;
  // Only {0}{0} and {1}{1} lead a frame-rate line.
  if (start != end || start > 1) return true;
  // The frames come already read, so the text is rebuilt to test it as a rate line.
  const std::string written = (start == 0 ? "{0}{0}" : "{1}{1}") + std::string(rest);
  return Pass(number, written);
}

std::optional<std::string> AnchorRefusal(std::int64_t number, const ClassifiedLine& line) {
  switch (line.kind) {
    case LineKind::FrameRateLine: return RateLineAnchorReason(number);
    case LineKind::Malformed: return MalformedAnchorReason(number);
    case LineKind::Unclosed: return UnreadableAnchorReason(number);
    case LineKind::Subtitle: break;
  }
  // A subtitle whose start frame could not be read cannot anchor.
  if (!line.frames.start) return UnreadableAnchorReason(number);
  return std::nullopt;
}

SyncPlan PlanSync(Anchor first, Anchor second, std::int32_t first_start, std::int32_t second_start,
                  const Selection& selection, std::optional<Rate> rate_line, std::string_view rate_line_text) {
  SyncPlan plan;
  if (first.line == second.line) {
    plan.refusal = kSameAnchorLineReason;
    return plan;
  }
  // Equal starts give no slope for the two-point mapping.
  if (first_start == second_start) {
    plan.refusal = SameStartAnchorReason(first.line, second.line, first_start);
    return plan;
  }
  // Ordering by start means starts 500 and 200 are swapped so the 200 anchor leads, and the later
  // checks and notes use that order.
  if (first_start > second_start) {
    std::swap(first, second);
    std::swap(first_start, second_start);
  }
  if (second.frame <= first.frame) {
    plan.refusal = CrossedAnchorReason(second.line, first.line, second.frame, first.frame);
    return plan;
  }
  TimingStep step;
  step.selection = selection;
  step.mapping = FrameMapping::TwoPoints(first_start, first.frame, second_start, second.frame);
  const WideInt num = step.mapping->ScaleNum(), den = step.mapping->ScaleDen();
  const std::string ratio = detail::Decimal128(num) + "/" + detail::Decimal128(den);
  plan.step = std::move(step);
  const std::optional<RatePair> rates = NearestRatePair(num, den);
  if (!rates) {
    plan.note = SyncScaleNote(ratio, nullptr, nullptr, 0);
    return plan;
  }
  const Rate from = *ParseRate(rates->from), to = *ParseRate(rates->to);
  // The offset is how far the first anchor's frame lies from where a plain conversion between the
  // nearest rate pair puts its start.
  const auto offset = static_cast<std::int64_t>(first.frame - FrameMapping::Rates(from, to).Map(first_start));
  plan.note = SyncScaleNote(ratio, rates->from, rates->to, offset);
  if (rate_line == from) plan.note += "\r\n" + RateLineKeptNote(rate_line_text, false);
  return plan;
}

}  // namespace krel
