// The voice-activity detector of WebRTC's audio processing, alone: every
// other component of it stays off.
#include "voice_detector.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include <webrtc/modules/audio_processing/include/audio_processing.h>
#include <webrtc/modules/interface/module_common_types.h>

namespace krel::media {

namespace {

// kHigh breaks out of the switch to the final return, so it and any value outside the four named
// ones map to kHighLikelihood.
webrtc::VoiceDetection::Likelihood ToWebrtc(Likelihood likelihood) {
  switch (likelihood) {
    case Likelihood::kVeryLow: return webrtc::VoiceDetection::kVeryLowLikelihood;
    case Likelihood::kLow: return webrtc::VoiceDetection::kLowLikelihood;
    case Likelihood::kModerate: return webrtc::VoiceDetection::kModerateLikelihood;
    case Likelihood::kHigh: break;
  }
  return webrtc::VoiceDetection::kHighLikelihood;
}

// The settings are fixed and valid: a refusal is a programming mistake.
void Require(int status) {
  if (status != webrtc::AudioProcessing::kNoError) throw std::logic_error("WebRTC refused a setting");
}

}  // namespace

VoiceDetector::VoiceDetector(Likelihood likelihood)
    : processing_(webrtc::AudioProcessing::Create()), frame_(std::make_unique<webrtc::AudioFrame>()) {
  // Create's result is checked for null before voice_detection() is called on it, and a null is
  // reported as an allocation failure.
  if (!processing_) throw std::bad_alloc();
  webrtc::VoiceDetection* detection = processing_->voice_detection();
  Require(detection->Enable(true));
  Require(detection->set_likelihood(ToWebrtc(likelihood)));
  // 10 ms at kDetectorRate is kWindowSamples, 160 samples: the same length as the frame set up
  // below and the window IsSpeech copies.
  Require(detection->set_frame_size_ms(10));
  frame_->sample_rate_hz_ = kDetectorRate;
  frame_->num_channels_ = 1;
  frame_->samples_per_channel_ = kWindowSamples;
}

VoiceDetector::~VoiceDetector() = default;

bool VoiceDetector::IsSpeech(const std::int16_t* window) {
  // window must hold at least kWindowSamples samples. The frame's rate, channel count and length
  // were set once in the constructor, so each call only refills its data.
  std::copy(window, window + kWindowSamples, frame_->data_);
  Require(processing_->ProcessStream(frame_.get()));
  return processing_->voice_detection()->stream_has_voice();
}

}  // namespace krel::media
