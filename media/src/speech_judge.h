// The detector's side of reading speech: each 10 ms window measured and
// judged, gated, smoothed into spans, and each span's ends moved to where
// its sound rises and falls.
#pragma once

#include <cstdint>
#include <vector>

#include "krel/timeline.h"
#include "speech_features.h"
#include "speech_finder.h"
#include "speech_gate.h"
#include "speech_spans.h"
#include "voice_detector.h"

namespace krel::media {

class Judge {
 public:
  explicit Judge(const FinderSettings& settings);
  Judge(const Judge&) = delete;
  Judge& operator=(const Judge&) = delete;

  // The next window of kWindowSamples samples.
  void Window(const std::int16_t* samples);
  // The next window as measured and judged by the detector already: what
  // Window does after its measuring, for the benchmarks that replay films.
  void Measured(const WindowFeatures& features, bool verdict);
  // Lost windows are silence: once the gate is full of it, the rest needs
  // no looking at.
  void Lost(std::int64_t count);
  // The spans, in windows.
  std::vector<Span> Finish();

 private:
  SpectrumAnalyser analyser_;
  VoiceDetector detector_;
  SpeechGate gate_;
  SpanBuilder spans_;
  std::int64_t gate_span_;
};

}  // namespace krel::media
