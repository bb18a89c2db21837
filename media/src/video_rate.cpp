// The video's frame rate, snapped to the rates films are made at.
#include "video_rate.h"

#include <array>
#include <numeric>

#include "krel/frame_mapping.h"

namespace krel::media {

namespace {

constexpr std::array<Rate, 8> kCommonRates{{
    {24000, 1001}, {24, 1}, {25, 1}, {30000, 1001}, {30, 1}, {50, 1}, {60000, 1001}, {60, 1}}};

// |num/den - rate| <= rate / 10000, exactly: a stream's time base makes its
// guess such as 2997/125 or 1001000/41708 rather than the rate meant.
bool Near(WideInt num, WideInt den, Rate rate) {
  WideInt difference = num * rate.den - WideInt{rate.num} * den;
  if (difference < 0) difference = -difference;
  return difference * 10000 <= WideInt{rate.num} * den;
}

}  // namespace

std::optional<Rate> SnapRate(std::int64_t num, std::int64_t den) {
  if (num <= 0 || den <= 0) return std::nullopt;
  for (Rate rate : kCommonRates)
    if (Near(num, den, rate)) return rate;
  std::int64_t divisor = std::gcd(num, den);
  Rate rate{num / divisor, den / divisor};
  constexpr std::int64_t kLargestTerm = 2147483647;
  if (rate.num > kMaxRate * rate.den || rate.num > kLargestTerm || rate.den > kLargestTerm) return std::nullopt;
  return rate;
}

}  // namespace krel::media
