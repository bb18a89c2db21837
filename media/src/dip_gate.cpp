// The dips that tell speech from held tones.
#include "dip_gate.h"

#include <algorithm>
#include <cmath>

namespace krel::media {

// The ring holds a window and `reach` windows on each side of it; with reach 50 that is 101 slots.
DipGate::DipGate(Dips dips)
    : dips_(dips), levels_(static_cast<std::size_t>(2 * dips.reach + 1)), verdicts_(levels_.size()) {}

bool DipGate::Push(float level_db, bool verdict, bool* speech) {
  // The oldest slot is overwritten, and it already lies beyond `reach` of every window not yet
  // decided.
  const auto slot = static_cast<std::size_t>(pushed_ % static_cast<std::int64_t>(levels_.size()));
  levels_[slot] = level_db;
  verdicts_[slot] = verdict;
  ++pushed_;
  // A window is decided only once `reach` windows have followed it; with reach 50, window 0 comes
  // out with the 51st push.
  if (pushed_ - decided_ <= dips_.reach) return false;
  *speech = Decide(decided_++);
  return true;
}

bool DipGate::Drain(bool* speech) {
  if (decided_ == pushed_) return false;
  *speech = Decide(decided_++);
  return true;
}

bool DipGate::Decide(std::int64_t window) const {
  const auto size = static_cast<std::int64_t>(levels_.size());
  auto level = [&](std::int64_t w) { return levels_[static_cast<std::size_t>(w % size)]; };
  // The gate only turns speech into non-speech, never the reverse.
  if (!verdicts_[static_cast<std::size_t>(window % size)]) return false;
  if (dips_.fraction <= 0) return true;
  const std::int64_t first = std::max<std::int64_t>(0, window - dips_.reach);
  const std::int64_t last = std::min(pushed_ - 1, window + dips_.reach);
  // Starting at 0 is enough, because LevelDb never goes below 0 dB.
  float loudest = 0;
  for (std::int64_t w = first; w <= last; ++w) loudest = std::max(loudest, level(w));
  const float floor = loudest - static_cast<float>(dips_.depth_db);
  // Each side on its own: at the start of music after silence the silence
  // before would do for both.
  auto dips_enough = [&](std::int64_t from, std::int64_t to) {
    std::int64_t dipping = 0;
    for (std::int64_t w = from; w <= to; ++w) dipping += level(w) < floor;
    // With reach 50 and fraction 0.2, each full side of 51 windows needs 10.2, so at least 11
    // dips.
    return static_cast<double>(dipping) >= dips_.fraction * static_cast<double>(to - from + 1);
  };
  return dips_enough(first, window) && dips_enough(window, last);
}

float LevelDb(const std::int16_t* samples, int count) {
  double sum = 0;
  for (int i = 0; i < count; ++i) sum += static_cast<double>(samples[i]) * samples[i];
  // The +1 keeps all-zero samples at log10(1) = 0 rather than minus infinity.
  return static_cast<float>(10 * std::log10(sum / count + 1));
}

}  // namespace krel::media
