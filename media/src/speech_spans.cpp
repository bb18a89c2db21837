// Smoothing of the detector's verdicts into spans of speech.
#include "speech_spans.h"

#include <algorithm>
#include <utility>

namespace krel::media {

void SpanBuilder::Skip(std::int64_t count) {
  if (run_length_ != 0) EndRun();
  for (std::int64_t i = 0; i < std::min(count, kLevels); ++i) Level(0);
  levels_written_ += count - std::min(count, kLevels);
  window_ += count;
}

// The start moved to the first window of the rise above the floor that
// leads into the run, or on to the rise when the run begins before it (in
// music, or in the tail of a sound before); the end on to where the level
// falls back to the floor's margin.
Span SpanBuilder::Refine(Span run) const {
  if (onsets_.margin_db <= 0 || levels_written_ == 0) return run;
  const std::int64_t oldest = std::max<std::int64_t>(0, levels_written_ - kLevels);
  const std::int64_t newest = levels_written_ - 1;
  auto level = [&](std::int64_t w) { return levels_[static_cast<std::size_t>(std::clamp(w, oldest, newest) % kLevels)]; };
  float floor = 1e9f;
  for (std::int64_t w = std::max(oldest, run.start - onsets_.floor_reach); w <= run.start; ++w)
    floor = std::min(floor, (level(w) + level(w + 1) + level(w + 2)) / 3);
  const float rise = floor + static_cast<float>(onsets_.margin_db);
  Span refined = run;
  if (level(run.start) > rise) {
    while (refined.start > std::max(oldest, run.start - onsets_.back) && level(refined.start - 1) > rise) --refined.start;
  } else {
    while (refined.start < std::min(run.end - 1, run.start + onsets_.forward) && level(refined.start) <= rise)
      ++refined.start;
  }
  while (refined.end <= std::min(newest, run.end + onsets_.after_end - 1) && level(refined.end) > rise) ++refined.end;
  return refined;
}

void SpanBuilder::EndRun() {
  Span run{run_start_, run_start_ + run_length_};
  const std::int64_t speech_windows = run_length_;
  const double score = run_score_;
  run_length_ = 0;
  run_score_ = 0;
  if (run.end - run.start < smoothing_.min_run) return;
  run = Refine(run);
  // Never back over what is already found.
  if (open_) run.start = std::max(run.start, span_.end);
  if (!spans_.empty()) run.start = std::max(run.start, spans_.back().end);
  if (run.end <= run.start) return;
  if (open_ && run.start - span_.end <= smoothing_.max_gap) {
    span_.end = std::max(span_.end, run.end);
    span_score_ += score;
    span_windows_ += speech_windows;
    return;
  }
  Close();
  span_ = run;
  span_score_ = score;
  span_windows_ = speech_windows;
  open_ = true;
}

void SpanBuilder::Close() {
  if (!open_) return;
  open_ = false;
  if (span_.end - span_.start < smoothing_.min_span) return;
  if (span_score_ < smoothing_.min_mean_score * static_cast<double>(span_windows_)) return;
  spans_.push_back(span_);
}

std::vector<Span> SpanBuilder::Finish() {
  if (run_length_ != 0) EndRun();
  Close();
  return std::move(spans_);
}

}  // namespace krel::media
