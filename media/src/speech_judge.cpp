// Each window judged, gated and smoothed, and the spans' ends placed.
#include "speech_judge.h"

#include <algorithm>

namespace krel::media {

Judge::Judge(const FinderSettings& settings)
    : detector_(settings.likelihood), gate_(settings.gate), spans_(settings.smoothing, settings.onsets),
      gate_span_(2 * std::int64_t{settings.gate.reach} + 1) {}

void Judge::Window(const std::int16_t* samples) {
  const WindowFeatures features = analyser_.Analyse(samples);
  Measured(features, detector_.IsSpeech(samples));
}

void Judge::Measured(const WindowFeatures& features, bool verdict) {
  spans_.Level(features.voice_db);
  // The spans get every window's level at once, but a gated verdict comes out only after reach
  // more windows have been pushed.
  if (GateVerdict gated; gate_.Push(features, verdict, &gated)) spans_.Add(gated.speech, static_cast<double>(gated.score));
}

void Judge::Lost(std::int64_t count) {
  // Enough silent windows to fill the gate's ring (101 at a reach of 50) push every earlier window
  // through; the rest are only counted.
  const std::int64_t through = std::min(count, gate_span_);
  for (std::int64_t i = 0; i < through; ++i) Measured({}, false);
  spans_.Skip(count - through);
}

std::vector<Span> Judge::Finish() {
  // The gate still holds the last windows' verdicts; they come out before the spans close.
  for (GateVerdict verdict; gate_.Drain(&verdict);) spans_.Add(verdict.speech, static_cast<double>(verdict.score));
  return spans_.Finish();
}

}  // namespace krel::media
