// The arithmetic of the timing commands.
#include "krel/frame_mapping.h"

#include <bit>

namespace krel {
namespace {

WideInt FloorDiv(WideInt a, WideInt b) noexcept {  // b > 0
  WideInt q = a / b;
  return a % b != 0 && a < 0 ? q - 1 : q;
}

WideInt Gcd(WideInt a, WideInt b) noexcept {
  if (a < 0) a = -a;
  while (b != 0) {
    WideInt r = a % b;
    a = b;
    b = r < 0 ? -r : r;
  }
  return a == 0 ? 1 : a;
}

WideInt Abs(WideInt v) noexcept { return v < 0 ? -v : v; }

// An NTSC rate by its name in the rate table.
constexpr NamedRate Ntsc(std::int64_t num) {
  for (const NamedRate& named : kNtscRates)
    if (named.rate == Rate{num, 1001}) return named;
  throw "not an NTSC rate";  // in a constant expression: the build stops
}

// The rates that a two-point sync's scale is compared with. Whole rates
// first, so that of two pairs in the same ratio the plainer is named.
constexpr NamedRate kCommonRates[] = {
    {"24", {24, 1}}, {"25", {25, 1}}, {"30", {30, 1}}, {"48", {48, 1}}, {"50", {50, 1}},
    {"60", {60, 1}}, Ntsc(24000),     Ntsc(30000),     Ntsc(48000),     Ntsc(60000),
};

}  // namespace

WideInt RoundHalfUp(WideInt n, WideInt d) noexcept { return FloorDiv(2 * n + d, 2 * d); }

HalfUpDivider::HalfUpDivider(WideInt d) noexcept : d_(d) {
  if (d <= 0 || d >= kNarrow) return;
  __extension__ using Unsigned = unsigned __int128;
  const auto twice = static_cast<std::uint64_t>(2 * d);  // the divisor of floor((2n + d) / 2d)
  const auto l = static_cast<unsigned>(std::bit_width(twice - 1));  // 2^l >= twice
  magic_ = static_cast<std::uint64_t>(((Unsigned{1} << (63 + l)) + twice - 1) / twice);
  shift_ = l - 1;
}

FrameMapping::FrameMapping(std::int64_t x0, std::int64_t y0, WideInt num, WideInt den) noexcept
    : x0_(x0), y0_(y0) {
  if (den < 0) {
    num = -num;
    den = -den;
  }
  const WideInt common = Gcd(num, den);
  num_ = num / common;
  den_ = den / common;
  round_ = HalfUpDivider(den_);
}

FrameMapping FrameMapping::Offset(std::int64_t offset) noexcept { return {0, offset, 1, 1}; }

FrameMapping FrameMapping::Rates(Rate from, Rate to) noexcept {
  return {0, 0, WideInt{to.num} * from.den, WideInt{to.den} * from.num};
}

FrameMapping FrameMapping::Scaled(WideInt num, WideInt den, std::int64_t offset) noexcept {
  return {0, offset, num, den};
}

FrameMapping FrameMapping::TwoPoints(std::int64_t x1, std::int64_t y1, std::int64_t x2,
                                     std::int64_t y2) noexcept {
  return {x1, y1, WideInt{y2} - y1, WideInt{x2} - x1};
}

std::optional<RatePair> NearestRatePair(WideInt num, WideInt den) noexcept {
  // The distance of num/den to a/b, as |num*b - a*den| / (den*b), compared
  // exactly by cross-multiplying; starting from 1/1, the plain shift.
  WideInt best_gap = Abs(num - den), best_den = den;
  std::optional<RatePair> best;
  for (const NamedRate& from : kCommonRates) {
    for (const NamedRate& to : kCommonRates) {
      if (from.rate == to.rate) continue;
      const WideInt a = WideInt{to.rate.num} * from.rate.den;
      const WideInt b = WideInt{to.rate.den} * from.rate.num;
      const WideInt gap = Abs(num * b - a * den);  // over den * b
      // Within 0.1 %: gap / (den b) < (a / b) / 1000.
      if (gap * 1000 >= a * den) continue;
      if (gap * best_den < best_gap * den * b) {
        best_gap = gap;
        best_den = den * b;
        best = RatePair{from.name, to.name};
      }
    }
  }
  return best;
}

}  // namespace krel
