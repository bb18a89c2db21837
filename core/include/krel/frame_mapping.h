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
WideInt RoundHalfUp(WideInt n, WideInt d) noexcept;

// RoundHalfUp(n, d) for one d and many n, as a mapping rounds every frame:
// for 0 <= n < 2^61 and d < 2^61 by one multiplication and a shift instead
// of a 128-bit division. For a dividend below 2^63 the multiplier of
// Granlund and Montgomery, ceil(2^(63 + l) / 2d) with 2^l >= 2d, fits in
// 64 bits and makes the quotient exact.
class HalfUpDivider {
 public:
  HalfUpDivider() = default;
  explicit HalfUpDivider(WideInt d) noexcept;

  WideInt Round(WideInt n) const noexcept {
    if (magic_ != 0 && n >= 0 && n < kNarrow) {
      __extension__ using Unsigned = unsigned __int128;
      const std::uint64_t twice = 2 * static_cast<std::uint64_t>(n) + static_cast<std::uint64_t>(d_);
      return static_cast<WideInt>(static_cast<std::uint64_t>(Unsigned{twice} * magic_ >> 64) >> shift_);
    }
    return RoundHalfUp(n, d_);
  }

 private:
  static constexpr WideInt kNarrow = WideInt{1} << 61;
  WideInt d_ = 1;
  std::uint64_t magic_ = 0;  // 0: every n goes to RoundHalfUp
  unsigned shift_ = 0;
};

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
    return y0_ + round_.Round((WideInt{frame} - x0_) * num_);
  }

  // The scale num/den, reduced, with den > 0.
  WideInt ScaleNum() const noexcept { return num_; }
  WideInt ScaleDen() const noexcept { return den_; }

 private:
  FrameMapping(std::int64_t x0, std::int64_t y0, WideInt num, WideInt den) noexcept;
  std::int64_t x0_, y0_;
  WideInt num_, den_;
  HalfUpDivider round_;  // by den_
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
