// Smoothing of the detector's verdicts into spans of speech.
#include "speech_spans.h"

#include <utility>

namespace krel::media {

void SpanBuilder::Skip(std::int64_t count) {
  if (run_length_ != 0) EndRun();
  window_ += count;
}

void SpanBuilder::EndRun() {
  std::int64_t start = run_start_, end = run_start_ + run_length_;
  run_length_ = 0;
  if (end - start < smoothing_.min_run) return;
  if (open_ && start - span_.end <= smoothing_.max_gap) {
    span_.end = end;
    return;
  }
  if (open_ && span_.end - span_.start >= smoothing_.min_span) spans_.push_back(span_);
  span_ = {start, end};
  open_ = true;
}

std::vector<Span> SpanBuilder::Finish() {
  if (run_length_ != 0) EndRun();
  if (open_ && span_.end - span_.start >= smoothing_.min_span) spans_.push_back(span_);
  open_ = false;
  return std::move(spans_);
}

}  // namespace krel::media
