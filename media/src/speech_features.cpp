// The spectrum of each window and what the speech finder reads from it.
#include "speech_features.h"

extern "C" {
#include <libavutil/tx.h>
}

#include <algorithm>
#include <cmath>
#include <new>

#include "voice_detector.h"

namespace krel::media {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kBins = SpectrumAnalyser::kFft / 2 + 1;
constexpr float kHzPerBin = static_cast<float>(kDetectorRate) / SpectrumAnalyser::kFft;
// The pitch of voices: 80 to 400 Hz, as lags in samples. The longest lag is
// the longest the frame's zero padding keeps free of wrap-around.
constexpr int kShortestLag = kDetectorRate / 400;
constexpr int kLongestLag = SpectrumAnalyser::kFft - SpectrumAnalyser::kFrame;
// A lag where the window's own autocorrelation is this small divides noise
// up into a false peak.
constexpr float kLeastLagWeight = 0.25f;
// Bins on either side of one in the mean that whitens it: 250 Hz.
constexpr int kWhitening = 8;

int Bin(float hz) { return static_cast<int>(std::lround(hz / kHzPerBin)); }

}  // namespace

SpectrumAnalyser::SpectrumAnalyser()
    : hann_(kFrame), frame_(kFft), spectrum_(kFft + 2), power_(kFft + 2), running_(kFft / 2 + 2), lag_weight_(kLongestLag + 1) {
  for (auto& spectrum : whitened_) spectrum.assign(kBins, 1.0f);
  const float one = 1.0f;
  av_tx_fn forward = nullptr, inverse = nullptr;
  if (av_tx_init(&forward_, &forward, AV_TX_FLOAT_RDFT, 0, kFft, &one, AV_TX_UNALIGNED) < 0 ||
      av_tx_init(&inverse_, &inverse, AV_TX_FLOAT_RDFT, 1, kFft, &one, AV_TX_UNALIGNED) < 0) {
    av_tx_uninit(&forward_);
    av_tx_uninit(&inverse_);
    throw std::bad_alloc();
  }
  forward_fn_ = forward;
  inverse_fn_ = inverse;
  for (int i = 0; i < kFrame; ++i) hann_[static_cast<std::size_t>(i)] = 0.5f - 0.5f * std::cos(2 * kPi * (static_cast<float>(i) + 0.5f) / kFrame);
  // The window's own autocorrelation, by which a frame's is divided so that
  // a steady period scores near 1 at every lag.
  double at_zero = 0;
  for (float w : hann_) at_zero += static_cast<double>(w * w);
  for (int lag = 0; lag <= kLongestLag; ++lag) {
    double sum = 0;
    for (int i = 0; i + lag < kFrame; ++i) sum += static_cast<double>(hann_[static_cast<std::size_t>(i)] * hann_[static_cast<std::size_t>(i + lag)]);
    lag_weight_[static_cast<std::size_t>(lag)] = static_cast<float>(sum / at_zero);
  }
  // Bands spaced evenly in log frequency from 100 Hz to 7 kHz.
  for (int b = 0; b <= kBands; ++b)
    band_edges_[static_cast<std::size_t>(b)] = Bin(100.0f * std::pow(70.0f, static_cast<float>(b) / kBands));
}

SpectrumAnalyser::~SpectrumAnalyser() {
  av_tx_uninit(&forward_);
  av_tx_uninit(&inverse_);
}

WindowFeatures SpectrumAnalyser::Analyse(const std::int16_t* window) {
  WindowFeatures features;
  double energy = 0, difference = 0;
  for (int i = 0; i < kWindowSamples; ++i) energy += static_cast<double>(window[i]) * window[i];
  // The first difference runs on from the window before.
  double before = history_[kFrame - 1];
  for (int i = 0; i < kWindowSamples; ++i) {
    double step = window[i] - before;
    difference += step * step;
    before = window[i];
  }
  features.energy = energy;
  features.difference_energy = difference;
  features.level_db = static_cast<float>(10 * std::log10(energy / kWindowSamples + 1));

  std::copy(history_.begin() + kWindowSamples, history_.end(), history_.begin());
  std::copy(window, window + kWindowSamples, history_.end() - kWindowSamples);
  for (int i = 0; i < kFrame; ++i)
    frame_[static_cast<std::size_t>(i)] = hann_[static_cast<std::size_t>(i)] * history_[static_cast<std::size_t>(i)];
  std::fill(frame_.begin() + kFrame, frame_.end(), 0.0f);
  forward_fn_(forward_, spectrum_.data(), frame_.data(), sizeof(float));

  double window_power = 0;
  for (float w : hann_) window_power += static_cast<double>(w * w);
  // Power per bin, scaled so that the bins' sum is the frame's mean square.
  const auto scale = static_cast<float>(2.0 / (window_power * kFft));
  for (int k = 0; k < kBins; ++k) {
    const float re = spectrum_[static_cast<std::size_t>(2 * k)], im = spectrum_[static_cast<std::size_t>(2 * k + 1)];
    power_[static_cast<std::size_t>(2 * k)] = re * re + im * im;
    power_[static_cast<std::size_t>(2 * k + 1)] = 0;
  }

  // The voices' band: its level and how flat it is.
  const int low = Bin(250), high = Bin(4000);
  // The logarithm of products of eight bins at a time: the same sum of
  // logarithms for an eighth of the calls (eight bins of 1e-3 to 1e9 stay
  // far within a double's range).
  double sum = 0, log_sum = 0, product = 1;
  for (int k = low, in_product = 0; k <= high; ++k) {
    const double p = static_cast<double>(power_[static_cast<std::size_t>(2 * k)] * scale) + 1e-3;
    sum += p;
    product *= p;
    if (++in_product == 8 || k == high) log_sum += std::log(product), product = 1, in_product = 0;
  }
  const int count = high - low + 1;
  features.voice_db = static_cast<float>(10 * std::log10(sum + 1));
  features.flatness = static_cast<float>(std::exp(log_sum / count) / (sum / count));

  double rise = 0;
  for (int b = 0; b < kBands; ++b) {
    double band = 0;
    for (int k = band_edges_[static_cast<std::size_t>(b)]; k < std::max(band_edges_[static_cast<std::size_t>(b) + 1], band_edges_[static_cast<std::size_t>(b)] + 1); ++k)
      band += static_cast<double>(power_[static_cast<std::size_t>(2 * k)] * scale);
    const auto db = static_cast<float>(10 * std::log10(band + 1));
    rise += static_cast<double>(std::max(0.0f, db - bands_db_[static_cast<std::size_t>(b)]));
    bands_db_[static_cast<std::size_t>(b)] = db;
  }
  features.flux = static_cast<float>(rise / kBands);

  // The autocorrelation of the whitened spectrum at 80-4000 Hz: each bin's
  // power over the mean of the 17 around it, so that a rumble's or a hiss's
  // slope makes no period; harmonics stand out of their neighbours still.
  const int pitch_low = Bin(80), pitch_high = Bin(4000);
  running_[0] = 0;
  for (int k = 0; k < kBins; ++k)
    running_[static_cast<std::size_t>(k) + 1] = running_[static_cast<std::size_t>(k)] + static_cast<double>(power_[static_cast<std::size_t>(2 * k)]);
  for (int k = 0; k < kBins; ++k) {
    float whitened = 0;
    if (k >= pitch_low && k <= pitch_high) {
      const int from = std::max(0, k - kWhitening), to = std::min(kBins - 1, k + kWhitening);
      const double mean = (running_[static_cast<std::size_t>(to) + 1] - running_[static_cast<std::size_t>(from)]) / (to - from + 1);
      if (mean > 0) whitened = static_cast<float>(static_cast<double>(power_[static_cast<std::size_t>(2 * k)]) / mean);
    }
    spectrum_[static_cast<std::size_t>(2 * k)] = whitened;
    spectrum_[static_cast<std::size_t>(2 * k + 1)] = 0;
  }
  // How much of the whitened spectrum stands where it stood 50 ms before:
  // held notes keep their peaks, a voice moves its harmonics and formants.
  {
    std::vector<float>& old = whitened_[static_cast<std::size_t>(next_whitened_)];
    double both = 0, now = 0, then = 0;
    for (int k = pitch_low; k <= pitch_high; ++k) {
      const double a = static_cast<double>(spectrum_[static_cast<std::size_t>(2 * k)]) - 1.0, b = static_cast<double>(old[static_cast<std::size_t>(k)]) - 1.0;
      both += a * b, now += a * a, then += b * b;
      old[static_cast<std::size_t>(k)] = spectrum_[static_cast<std::size_t>(2 * k)];
    }
    next_whitened_ = (next_whitened_ + 1) % kStabilityLag;
    features.stability = now > 0 && then > 0 ? static_cast<float>(both / std::sqrt(now * then)) : 0;
  }
  inverse_fn_(inverse_, frame_.data(), spectrum_.data(), sizeof(AVComplexFloat));
  const float at_zero = frame_[0];
  if (at_zero > 0) {
    float best = 0;
    int best_lag = 0;
    for (int lag = kShortestLag; lag <= kLongestLag; ++lag) {
      const float weight = lag_weight_[static_cast<std::size_t>(lag)];
      if (weight < kLeastLagWeight) break;
      const float r = frame_[static_cast<std::size_t>(lag)] / (at_zero * weight);
      if (r > best) best = r, best_lag = lag;
    }
    features.voicing = std::min(best, 1.0f);
    features.pitch_hz = best_lag > 0 ? static_cast<float>(kDetectorRate) / static_cast<float>(best_lag) : 0;
  }
  return features;
}

}  // namespace krel::media
