// The settings behind ReadSpeech, apart, so that the threshold benchmark can
// vary them over the generated films and the tests can run one thread.
#pragma once

#include <string>
#include <vector>

#include "krel/media/speech.h"
#include "speech_features.h"
#include "speech_gate.h"
#include "speech_spans.h"
#include "voice_detector.h"

namespace krel::media {

struct FinderSettings {
  Likelihood likelihood = Likelihood::kVeryLow;
  Gate gate;
  Smoothing smoothing;
  Onsets onsets;
  bool two_threads = true;  // decoding and detection side by side
};

// What ReadSpeech uses; bench/speech_thresholds.cpp measured the choice.
FinderSettings DefaultFinderSettings();

// ReadSpeech with these settings.
Speech FindSpeech(const std::string& path, const SpeechOptions& options, const FinderSettings& settings);

}  // namespace krel::media
