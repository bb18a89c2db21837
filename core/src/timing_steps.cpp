// The timing steps: one line's frames through every step that selects it.
#include "krel/timing_steps.h"

#include <algorithm>

#include "frame_groups.h"
#include "krel/file_head.h"
#include "krel/line_rule.h"
#include "wide_decimal.h"

namespace krel {
namespace {

constexpr std::int32_t kMaxFrame = 2147483647;

}  // namespace

namespace {

// The frames given for the line, or nothing when it is not listed.
const LineFrames* GivenFor(const TimingStep& step, std::int64_t number) noexcept {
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

ClassifiedLine ClassifyLine(std::int64_t number, std::string_view line) noexcept {
  if (number == 1 && ReadFrameRateLine(line)) return {LineKind::FrameRateLine, {}};
  if (!IsValidLine(line)) return {LineKind::Malformed, {}};
  const detail::FrameGroups groups = detail::ReadFrameGroups(line);
  if (!groups.closed) return {LineKind::Unclosed, {}};
  return {LineKind::Subtitle, {detail::FrameNumber(groups.start), detail::FrameNumber(groups.end)}};
}

std::optional<std::string_view> StepRunner::RateLine(std::optional<Rate> rate) {
  const bool has_line = rate.has_value();
  std::optional<std::string_view> text;
  for (TimingStep& step : steps_) {
    if (!step.given.empty()) continue;
    if (!step.mapping) {
      if (!rate) {
        refusal_ = kNoFrameRateLineReason;
        return std::nullopt;
      }
      step.mapping = FrameMapping::Rates(*rate, *step.to);
    }
    if (has_line && step.rate_text && step.selection.SelectsLine(1)) {
      text = *step.rate_text;
      rate = step.to;
    }
  }
  return text;
}

bool StepRunner::NeedsRateLine() const noexcept {
  for (const TimingStep& step : steps_)
    if (!step.mapping && step.given.empty()) return true;
  return false;
}

bool StepRunner::Map(std::int64_t number, bool closed, LineFrames& frames) {
  bool selected = false, unadjustable = false;
  for (const TimingStep& step : steps_) {
    const LineFrames* given = nullptr;
    if (!step.given.empty()) {
      if (!(given = GivenFor(step, number))) continue;
    } else if (!step.selection.Selects(number, frames.start)) {
      continue;
    }
    selected = true;
    if (!closed || !frames.start || !frames.end) unadjustable = true;
    if (!closed) continue;
    if (given) {
      if (frames.start && given->start) frames.start = given->start;
      if (frames.end && given->end) frames.end = given->end;
      continue;
    }
    const FrameMapping& mapping = step.MappingFor(number);
    if (frames.start) frames.start = Bounded(mapping.Map(*frames.start), step, number, true, *frames.start);
    if (frames.end) frames.end = Bounded(mapping.Map(*frames.end), step, number, false, *frames.end);
  }
  if (!selected) {
    ++counts_.unselected;
    return false;
  }
  if (unadjustable) ++counts_.unadjustable;
  return true;
}

std::int32_t StepRunner::Bounded(WideInt value, const TimingStep& step, std::int64_t number, bool start,
                                 std::int32_t old) {
  if (value >= 0 && value <= kMaxFrame) return static_cast<std::int32_t>(value);
  if (!step.clamp) {
    if (refusal_.empty()) refusal_ = OutOfRangeReason(number, start, detail::WideDecimal(value));
    return old;
  }
  ++counts_.clamped;
  return value < 0 ? 0 : kMaxFrame;
}

std::optional<std::string> AnchorRefusal(std::int64_t number, const ClassifiedLine& line) {
  switch (line.kind) {
    case LineKind::FrameRateLine: return RateLineAnchorReason(number);
    case LineKind::Malformed: return MalformedAnchorReason(number);
    case LineKind::Unclosed: return UnreadableAnchorReason(number);
    case LineKind::Subtitle: break;
  }
  if (!line.frames.start) return UnreadableAnchorReason(number);
  return std::nullopt;
}

SyncPlan PlanSync(Anchor first, Anchor second, std::int32_t first_start, std::int32_t second_start,
                  const Selection& selection) {
  SyncPlan plan;
  if (first.line == second.line) {
    plan.refusal = kSameAnchorLineReason;
    return plan;
  }
  if (first_start == second_start) {
    plan.refusal = SameStartAnchorReason(first.line, second.line, first_start);
    return plan;
  }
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
  const std::optional<RatePair> rates = NearestRatePair(num, den);
  plan.note = SyncScaleNote(detail::WideDecimal(num) + "/" + detail::WideDecimal(den), rates ? rates->from : nullptr,
                            rates ? rates->to : nullptr);
  plan.step = std::move(step);
  return plan;
}

}  // namespace krel
