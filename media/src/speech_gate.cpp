// The dips, the weight above 1 kHz and the score that tell speech from music
// and noise.
#include "speech_gate.h"

#include <algorithm>
#include <cmath>

namespace krel::media {

namespace {

// A window whose pitch is this clear is voiced; one whose whitened spectrum
// correlates this well with that of 50 ms before holds it.
constexpr float kVoicedAt = 0.7f;
constexpr float kHeldAt = 0.4f;

// cos and sin of 2 pi f t for f of 3, 4, 5 and 6 Hz and t in 10 ms steps
// up to the longest reach, made once.
constexpr int kRates = 4;
constexpr int kLongestAround = 1024;
struct Phases {
  std::array<std::array<float, kLongestAround>, kRates> cos{}, sin{};
  Phases() {
    for (int r = 0; r < kRates; ++r)
      for (int t = 0; t < kLongestAround; ++t) {
        const double phase = 2 * 3.14159265358979 * (3 + r) * t / 100.0;
        cos[static_cast<std::size_t>(r)][static_cast<std::size_t>(t)] = static_cast<float>(std::cos(phase));
        sin[static_cast<std::size_t>(r)][static_cast<std::size_t>(t)] = static_cast<float>(std::sin(phase));
      }
  }
};
const Phases& SyllablePhases() {
  static const Phases phases;
  return phases;
}

}  // namespace

WindowMeasure Measure(const std::int16_t* samples, int count) {
  double energy = 0, difference = 0;
  for (int i = 0; i < count; ++i) energy += static_cast<double>(samples[i]) * samples[i];
  for (int i = 1; i < count; ++i) {
    double step = static_cast<double>(samples[i]) - samples[i - 1];
    difference += step * step;
  }
  WindowMeasure measure;
  measure.level_db = static_cast<float>(10 * std::log10(energy / count + 1));
  measure.energy = energy;
  measure.difference_energy = difference;
  return measure;
}

std::array<double, kCues> Cues(const WindowMeasure* windows, const char* verdicts, int count, int centre) {
  std::array<double, kCues> cues{};
  if (count <= 0) return cues;
  const auto n = static_cast<std::size_t>(std::min(count, kLongestAround));
  double level = 0, level_squares = 0, flatness = 0, flux = 0, held = 0, detected = 0, voiced = 0;
  double energy = 0, difference = 0;
  for (std::size_t w = 0; w < n; ++w) {
    const WindowMeasure& m = windows[w];
    level += static_cast<double>(m.voice_db);
    level_squares += static_cast<double>(m.voice_db * m.voice_db);
    flatness += static_cast<double>(m.flatness);
    flux += static_cast<double>(m.flux);
    held += m.stability > kHeldAt;
    voiced += m.voicing > kVoicedAt;
    detected += verdicts[w] != 0;
    energy += m.energy;
    difference += m.difference_energy;
  }
  const auto windows_n = static_cast<double>(n);
  const double mean = level / windows_n;
  const double variance = std::max(0.0, level_squares / windows_n - mean * mean);
  // The level's swing at syllable rates: its discrete Fourier transform at
  // 3 to 6 Hz against its whole variance.
  const Phases& phases = SyllablePhases();
  double at_rates = 0;
  for (std::size_t r = 0; r < kRates; ++r) {
    double re = 0, im = 0;
    for (std::size_t w = 0; w < n; ++w) {
      const double d = static_cast<double>(windows[w].voice_db) - mean;
      re += d * static_cast<double>(phases.cos[r][w]);
      im += d * static_cast<double>(phases.sin[r][w]);
    }
    at_rates += (re * re + im * im) * 2 / windows_n;
  }
  const double total = variance * windows_n;
  cues[kLevelSwing] = std::sqrt(variance);
  cues[kFlatness] = flatness / windows_n;
  cues[kFlux] = flux / windows_n;
  cues[kSyllableRate] = total > 0 ? at_rates / total : 0;
  cues[kHeldSpectrum] = held / windows_n;
  cues[kDetected] = detected / windows_n;
  // Its logarithm: a second without a single clear pitch (drums, rattles)
  // is far from speech, while a few more pitched windows matter less.
  cues[kVoiced] = std::log(0.02 + voiced / windows_n);
  cues[kBrightness] = difference / std::max(energy, 1.0);
  std::array<float, kLongestAround> levels;
  for (std::size_t w = 0; w < n; ++w) levels[w] = windows[w].voice_db;
  const auto tenth = levels.begin() + static_cast<std::ptrdiff_t>(n / 10);
  std::nth_element(levels.begin(), tenth, levels.begin() + static_cast<std::ptrdiff_t>(n));
  const auto c = static_cast<std::size_t>(std::clamp(centre, 0, count - 1));
  float own = windows[c].voice_db, spread = 1;
  if (c > 0) own += windows[c - 1].voice_db, ++spread;
  if (c + 1 < n) own += windows[c + 1].voice_db, ++spread;
  cues[kProminence] = static_cast<double>(own / spread - *tenth);
  return cues;
}

double Score(const Model& model, const std::array<double, kCues>& cues) {
  double score = model.bias;
  for (std::size_t c = 0; c < kCues; ++c) score += model.weights[c] * cues[c];
  return score;
}

SpeechGate::SpeechGate(Gate gate)
    : gate_(gate), size_(2 * std::int64_t{gate.reach} + 1), measures_(static_cast<std::size_t>(2 * size_)),
      verdicts_(measures_.size()) {}

bool SpeechGate::Push(const WindowMeasure& measure, bool verdict, GateVerdict* speech) {
  // Each window twice, a ring's length apart, so that any run of windows
  // the reach spans lies in one piece.
  const auto slot = static_cast<std::size_t>(pushed_ % size_);
  measures_[slot] = measures_[slot + static_cast<std::size_t>(size_)] = measure;
  verdicts_[slot] = verdicts_[slot + static_cast<std::size_t>(size_)] = verdict;
  ++pushed_;
  if (pushed_ - decided_ <= gate_.reach) return false;
  *speech = Decide(decided_++);
  return true;
}

bool SpeechGate::Drain(GateVerdict* speech) {
  if (decided_ == pushed_) return false;
  *speech = Decide(decided_++);
  return true;
}

bool SpeechGate::Push(const WindowMeasure& measure, bool verdict, bool* speech) {
  GateVerdict gated;
  if (!Push(measure, verdict, &gated)) return false;
  *speech = gated.speech;
  return true;
}

bool SpeechGate::Drain(bool* speech) {
  GateVerdict gated;
  if (!Drain(&gated)) return false;
  *speech = gated.speech;
  return true;
}

GateVerdict SpeechGate::Decide(std::int64_t window) {
  const std::int64_t size = size_;
  auto at = [&](std::int64_t w) -> const WindowMeasure& { return measures_[static_cast<std::size_t>(w % size)]; };
  GateVerdict verdict;
  if (!verdicts_[static_cast<std::size_t>(window % size)]) return verdict;
  const std::int64_t first = std::max<std::int64_t>(0, window - gate_.reach);
  const std::int64_t last = std::min(pushed_ - 1, window + gate_.reach);
  double energy = 0, difference = 0;
  for (std::int64_t w = first; w <= last; ++w) energy += at(w).energy, difference += at(w).difference_energy;
  if (difference < gate_.min_brightness * energy) return verdict;
  if (gate_.scored) {
    const auto from = static_cast<std::size_t>(first % size);
    verdict.score = static_cast<float>(Score(gate_.model, Cues(&measures_[from], &verdicts_[from], static_cast<int>(last - first + 1),
                                                                static_cast<int>(window - first))));
  }
  if (gate_.fraction > 0) {
    // Each side against its own loudest window: music that starts as a voice
    // ends (or ends as one starts) lies below the voice, but does not dip
    // below itself. Beyond the ends of the sound is silence, which dips.
    auto dips_enough = [&](std::int64_t from, std::int64_t to) {
      float loudest = 0;
      for (std::int64_t w = from; w <= to; ++w) loudest = std::max(loudest, at(w).level_db);
      const float floor = loudest - static_cast<float>(gate_.depth_db);
      std::int64_t dipping = (gate_.reach + 1) - (to - from + 1);
      for (std::int64_t w = from; w <= to; ++w) dipping += at(w).level_db < floor;
      return static_cast<double>(dipping) >= gate_.fraction * static_cast<double>(gate_.reach + 1);
    };
    if (!dips_enough(first, window) || !dips_enough(window, last)) return verdict;
  }
  verdict.speech = true;
  return verdict;
}

}  // namespace krel::media
