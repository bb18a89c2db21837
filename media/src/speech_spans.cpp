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

// Each end found from the run's loudest part near it: the first (last)
// window within 6 dB of that part's loudest, then on outwards while the
// sound stays above both the floor's margin and the depth below the
// loudest. A run that the gate began in music or noise before the voice
// (whose score the voice nearby lifts) so starts where the voice rises out
// of them, and one begun late on a soft first sound starts where it began.
Span SpanBuilder::Refine(Span run) const {
  if (onsets_.margin_db <= 0 || levels_written_ == 0) return run;
  const std::int64_t oldest = std::max<std::int64_t>(0, levels_written_ - kLevels);
  const std::int64_t newest = levels_written_ - 1;
  auto level = [&](std::int64_t w) { return levels_[static_cast<std::size_t>(std::clamp(w, oldest, newest) % kLevels)]; };
  auto smooth = [&](std::int64_t w) { return (level(w - 1) + level(w) + level(w + 1)) / 3; };
  auto quietest = [&](std::int64_t from, std::int64_t to) {
    float least = 1e9f;
    for (std::int64_t w = std::max(from, oldest); w <= std::min(to, newest); ++w) least = std::min(least, smooth(w));
    return least;
  };
  constexpr float kLoud = 6;
  constexpr float kPause = 6;
  constexpr std::int64_t kPauseWindows = 15;
  Span refined = run;

  const float floor = quietest(run.start - onsets_.floor_reach, run.start);
  // A pause inside the run's first part (the quiet after music or a noise
  // that the run began in) starts the part that counts; so does one in its
  // last part end it.
  const float pause = floor + kPause;
  std::int64_t head = run.start;
  for (std::int64_t w = run.start, quiet = 0; w < std::min(run.end, run.start + onsets_.peak_reach); ++w) {
    if (smooth(w) <= pause) {
      ++quiet;
      continue;
    }
    if (quiet >= kPauseWindows) head = w;
    quiet = 0;
  }
  const std::int64_t head_end = std::min(run.end, head + onsets_.peak_reach);
  float loudest = -1e9f;
  for (std::int64_t w = head; w < head_end; ++w) loudest = std::max(loudest, smooth(w));
  std::int64_t first_loud = head;
  while (first_loud < head_end - 1 && smooth(first_loud) < loudest - kLoud) ++first_loud;
  // What the voice rises out of: the quietest just before its loud part, which
  // is the music or noise under it where there is any.
  const float before = quietest(first_loud - 2 * onsets_.back, first_loud);
  const float rise = std::max(before + static_cast<float>(onsets_.margin_db), loudest - static_cast<float>(onsets_.depth_db));
  refined.start = first_loud;
  while (refined.start > std::max(oldest, first_loud - onsets_.back) && level(refined.start - 1) > rise) --refined.start;

  std::int64_t tail = run.end;
  for (std::int64_t w = run.end - 1, quiet = 0; w >= std::max(refined.start, run.end - onsets_.peak_reach); --w) {
    if (smooth(w) <= pause) {
      ++quiet;
      continue;
    }
    if (quiet >= kPauseWindows) tail = w + 1;
    quiet = 0;
  }
  const std::int64_t tail_start = std::max(refined.start, tail - onsets_.peak_reach);
  float tail_loudest = -1e9f;
  for (std::int64_t w = tail_start; w < tail; ++w) tail_loudest = std::max(tail_loudest, smooth(w));
  std::int64_t last_loud = tail - 1;
  while (last_loud > tail_start && smooth(last_loud) < tail_loudest - kLoud) --last_loud;
  const float after = quietest(last_loud, last_loud + 2 * onsets_.after_end);
  const float fall = std::max(after + static_cast<float>(onsets_.margin_db), tail_loudest - static_cast<float>(onsets_.depth_db));
  refined.end = last_loud + 1;
  while (refined.end <= std::min(newest, last_loud + onsets_.after_end) && level(refined.end) > fall) ++refined.end;
  if (refined.end <= refined.start) return run;
  return refined;
}

namespace {
constexpr std::int64_t kWeakPause = 25;
}  // namespace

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
  // A span so far too weak for speech (music just before a voice, say) is
  // not joined across a pause of a quarter second to a run that scores as
  // speech: the run starts a span. (Within a sentence, a weak first word
  // and a comma's shorter pause stay joined.)
  const bool weak_so_far = open_ && run.start - span_.end >= kWeakPause &&
                           span_score_ < smoothing_.min_mean_score * static_cast<double>(span_windows_);
  const bool strong = score >= smoothing_.min_mean_score * static_cast<double>(speech_windows);
  if (open_ && run.start - span_.end <= smoothing_.max_gap && !(weak_so_far && strong)) {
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
