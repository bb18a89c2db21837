// The exact arithmetic of the timing commands: one mapping of frame numbers,
// new(f) = y0 + round((f - x0) * num / den), computed in integers with a
// single rounding in which halves go up, toward +infinity.
#pragma once

#include <cstdint>
#include <optional>

#include "krel/frame_rate.h"

namespace krel {

// Products of a frame number and two rate terms pass 64 bits.
__extension__ using WideInt = __int128;

// round(n / d) for d > 0, halves toward +infinity: floor((2n + d) / 2d).
WideInt RoundHalfUpWide(WideInt n, WideInt d) noexcept;
inline WideInt RoundHalfUp(WideInt n, WideInt d) noexcept {
  // Below 2^62 both fit an unsigned 64-bit division, a fraction of the cost
  // of a 128-bit one: a frame-rate change's every frame.
  constexpr WideInt kNarrow = WideInt{1} << 62;
  if (n >= 0 && n < kNarrow && d < kNarrow) {
    const auto n64 = static_cast<std::uint64_t>(n), d64 = static_cast<std::uint64_t>(d);
    return static_cast<WideInt>((2 * n64 + d64) / (2 * d64));
  }
  return RoundHalfUpWide(n, d);
}

class FrameMapping {
 public:
  // f + offset.
  static FrameMapping Offset(std::int64_t offset) noexcept;
  // f * to / from, as one fraction.
  static FrameMapping Rates(Rate from, Rate to) noexcept;
  // offset + round(f * num / den), den > 0: a stretch and a shift, one rounding.
  static FrameMapping Scaled(WideInt num, WideInt den, std::int64_t offset) noexcept;
  // The line through (x1, y1) and (x2, y2), x1 != x2: both land exactly.
  static FrameMapping TwoPoints(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) noexcept;

  // The new frame number, unbounded: the caller decides what is out of range.
  // Inline, for the two frames of every line.
  WideInt Map(std::int64_t frame) const noexcept {
    // A whole scale (a shift above all) rounds nothing: no 128-bit division per frame.
    if (den_ == 1) return y0_ + (WideInt{frame} - x0_) * num_;
    return y0_ + RoundHalfUp((WideInt{frame} - x0_) * num_, den_);
  }

  // The scale num/den, reduced, with den > 0.
  WideInt ScaleNum() const noexcept { return num_; }
  WideInt ScaleDen() const noexcept { return den_; }

 private:
  FrameMapping(std::int64_t x0, std::int64_t y0, WideInt num, WideInt den) noexcept;
  std::int64_t x0_, y0_;
  WideInt num_, den_;
};

// Two common rates whose ratio to/from is within 0.1 % of num/den (den > 0),
// the nearest such pair; nothing when none is, or when num/den is nearer to 1
// than to any of them, as a plain shift is then the better fit.
struct RatePair {
  const char* from;
  const char* to;
};
std::optional<RatePair> NearestRatePair(WideInt num, WideInt den) noexcept;

}  // namespace krel
