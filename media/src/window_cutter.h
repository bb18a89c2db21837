// Sound blocks cut into the detector's 10 ms windows, whatever their sizes.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "sound_decoder.h"
#include "voice_detector.h"

namespace krel::media {

// Hands each whole window to sink.Window(const std::int16_t*) and each run
// of lost windows to sink.Lost(count). A window that lost sound begins or
// ends is completed with silence; a last window shorter than 10 ms is dropped.
template <class Sink>
class WindowCutter {
 public:
  explicit WindowCutter(Sink& sink) : sink_(sink) {}

  void Take(const SoundBlock& block) {
    if (block.lost_before > 0) Lose(block.lost_before);
    const std::int16_t* samples = block.samples.data();
    std::size_t count = block.samples.size();
    if (held_ > 0) {
      std::size_t taken = std::min(count, kSize - held_);
      std::copy(samples, samples + taken, window_.begin() + static_cast<std::ptrdiff_t>(held_));
      held_ += taken, samples += taken, count -= taken;
      if (held_ < kSize) return;
      sink_.Window(window_.data());
      held_ = 0;
    }
    for (; count >= kSize; samples += kSize, count -= kSize) sink_.Window(samples);
    std::copy(samples, samples + count, window_.begin());
    held_ = count;
  }

 private:
  static constexpr std::size_t kSize = kWindowSamples;

  void Lose(std::int64_t samples) {
    if (held_ > 0) {
      std::int64_t zeros = std::min(samples, static_cast<std::int64_t>(kSize - held_));
      std::fill_n(window_.begin() + static_cast<std::ptrdiff_t>(held_), zeros, std::int16_t{0});
      held_ += static_cast<std::size_t>(zeros);
      samples -= zeros;
      if (held_ < kSize) return;
      sink_.Window(window_.data());
      held_ = 0;
    }
    if (samples >= static_cast<std::int64_t>(kSize)) sink_.Lost(samples / static_cast<std::int64_t>(kSize));
    held_ = static_cast<std::size_t>(samples % static_cast<std::int64_t>(kSize));
    std::fill_n(window_.begin(), held_, std::int16_t{0});
  }

  Sink& sink_;
  std::array<std::int16_t, kSize> window_{};
  std::size_t held_ = 0;
};

}  // namespace krel::media
