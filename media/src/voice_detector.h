// WebRTC's voice-activity detector, on 10 ms windows of 16 kHz mono sound.
#pragma once

#include <cstdint>
#include <memory>

namespace webrtc {
class AudioProcessing;
class AudioFrame;
}  // namespace webrtc

namespace krel::media {

inline constexpr int kDetectorRate = 16000;                  // samples a second
inline constexpr int kWindowSamples = kDetectorRate / 100;   // 10 ms

// How readily a window counts as speech, from 0 (the detector's most
// aggressive mode, least noise taken for speech) to 3.
enum class Likelihood { kVeryLow, kLow, kModerate, kHigh };

class VoiceDetector {
 public:
  explicit VoiceDetector(Likelihood likelihood);
  ~VoiceDetector();
  VoiceDetector(const VoiceDetector&) = delete;
  VoiceDetector& operator=(const VoiceDetector&) = delete;

  // Whether the window of kWindowSamples samples holds speech.
  bool IsSpeech(const std::int16_t* window);

 private:
  std::unique_ptr<webrtc::AudioProcessing> processing_;
  std::unique_ptr<webrtc::AudioFrame> frame_;
};

}  // namespace krel::media
