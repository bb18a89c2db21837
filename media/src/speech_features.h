// What the speech finder measures of each 10 ms window beyond the voice
// detector's verdict: its level over the whole band and over the band where
// voices carry, how periodic it is (a voice's pitch), how flat its spectrum
// is (noise) and how fast its spectrum changes. One 512-point real FFT and
// one inverse a window, through FFmpeg's transforms.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

struct AVTXContext;

namespace krel::media {

struct WindowFeatures {
  float level_db = 0;            // 10 log10(mean square + 1) of the window: silence is 0 dB
  double energy = 0;             // sum of squares of the window's samples
  double difference_energy = 0;  // sum of squares of the differences of neighbouring samples
  float voice_db = 0;            // the level in 250-4000 Hz, from the spectrum, on the same scale
  float voicing = 0;             // the highest normalised autocorrelation at 83-400 Hz, 0 to 1
  float pitch_hz = 0;            // where it lies
  float flatness = 0;            // geometric over arithmetic mean of the power at 250-4000 Hz, 0 to 1
  float stability = 0;           // correlation of the whitened spectrum with that of 50 ms before, -1 to 1
  float flux = 0;                // mean rise of the bands' levels since the window before, dB
};

class SpectrumAnalyser {
 public:
  SpectrumAnalyser();
  ~SpectrumAnalyser();
  SpectrumAnalyser(const SpectrumAnalyser&) = delete;
  SpectrumAnalyser& operator=(const SpectrumAnalyser&) = delete;

  // The next window of kWindowSamples samples; the analysis frame is it and
  // the window before it.
  WindowFeatures Analyse(const std::int16_t* window);

  static constexpr int kFft = 512;
  static constexpr int kFrame = 320;  // 20 ms: the autocorrelation is exact up to lag kFft - kFrame
  static constexpr int kBands = 16;

 private:
  AVTXContext* forward_ = nullptr;
  AVTXContext* inverse_ = nullptr;
  void (*forward_fn_)(AVTXContext*, void*, void*, std::ptrdiff_t) = nullptr;
  void (*inverse_fn_)(AVTXContext*, void*, void*, std::ptrdiff_t) = nullptr;
  std::array<std::int16_t, kFrame> history_{};
  std::vector<float> hann_, frame_, spectrum_, power_;
  std::vector<double> running_;  // sums of the power up to each bin
  std::vector<float> lag_weight_;
  static constexpr int kStabilityLag = 5;
  std::array<std::vector<float>, kStabilityLag> whitened_;  // the last frames' whitened spectra, a ring
  int next_whitened_ = 0;
  std::array<float, kBands> bands_db_{};
  std::array<int, kBands + 1> band_edges_{};
};

}  // namespace krel::media
