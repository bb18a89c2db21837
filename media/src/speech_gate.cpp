// The dips and the weight above 1 kHz that tell speech from music and noise.
#include "speech_gate.h"

#include <algorithm>
#include <cmath>

namespace krel::media {

WindowMeasure Measure(const std::int16_t* samples, int count) {
  double energy = 0, difference = 0;
  for (int i = 0; i < count; ++i) energy += static_cast<double>(samples[i]) * samples[i];
  for (int i = 1; i < count; ++i) {
    double step = static_cast<double>(samples[i]) - samples[i - 1];
    difference += step * step;
  }
  return {static_cast<float>(10 * std::log10(energy / count + 1)), energy, difference};
}

SpeechGate::SpeechGate(Gate gate)
    : gate_(gate), measures_(static_cast<std::size_t>(2 * gate.reach + 1)), verdicts_(measures_.size()) {}

bool SpeechGate::Push(const WindowMeasure& measure, bool verdict, bool* speech) {
  const auto slot = static_cast<std::size_t>(pushed_ % static_cast<std::int64_t>(measures_.size()));
  measures_[slot] = measure;
  verdicts_[slot] = verdict;
  ++pushed_;
  if (pushed_ - decided_ <= gate_.reach) return false;
  *speech = Decide(decided_++);
  return true;
}

bool SpeechGate::Drain(bool* speech) {
  if (decided_ == pushed_) return false;
  *speech = Decide(decided_++);
  return true;
}

bool SpeechGate::Decide(std::int64_t window) const {
  const auto size = static_cast<std::int64_t>(measures_.size());
  auto at = [&](std::int64_t w) -> const WindowMeasure& { return measures_[static_cast<std::size_t>(w % size)]; };
  if (!verdicts_[static_cast<std::size_t>(window % size)]) return false;
  const std::int64_t first = std::max<std::int64_t>(0, window - gate_.reach);
  const std::int64_t last = std::min(pushed_ - 1, window + gate_.reach);
  double energy = 0, difference = 0;
  for (std::int64_t w = first; w <= last; ++w) energy += at(w).energy, difference += at(w).difference_energy;
  if (difference < gate_.min_brightness * energy) return false;
  if (gate_.fraction <= 0) return true;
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
  return dips_enough(first, window) && dips_enough(window, last);
}

}  // namespace krel::media
