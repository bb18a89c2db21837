// Frame rates.
#include "krel/frame_rate.h"

#include <numeric>

#include "decimal.h"

namespace krel {
namespace {

constexpr std::int64_t kMaxTerm = 2147483647;
// More fractional digits than this make no rate anyone uses, and keep the
// denominator within kMaxTerm.
constexpr std::size_t kMaxFractionDigits = 9;

struct NtscName {
  std::string_view text;
  Rate rate;
};
// The rounded names of the rates of 1000/1001 times a whole rate.
constexpr NtscName kNtscNames[] = {
    {"23.976", {24000, 1001}}, {"23.98", {24000, 1001}},   {"29.97", {30000, 1001}},
    {"47.952", {48000, 1001}}, {"59.94", {60000, 1001}},   {"119.88", {120000, 1001}},
};

// The value of a run of digits, nothing when it is empty, holds another byte
// or passes limit.
std::optional<std::int64_t> Digits(std::string_view text, std::int64_t limit) {
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > limit) return std::nullopt;
  }
  return value;
}

std::optional<Rate> Reduced(std::int64_t num, std::int64_t den) {
  if (num <= 0 || den <= 0) return std::nullopt;
  const std::int64_t common = std::gcd(num, den);
  Rate rate{num / common, den / common};
  if (rate.num > kMaxTerm || rate.den > kMaxTerm || rate.num > kMaxRate * rate.den) return std::nullopt;
  return rate;
}

}  // namespace

std::optional<Rate> ParseRate(std::string_view text) {
  for (const NtscName& name : kNtscNames)
    if (text == name.text) return name.rate;
  // Terms up to 10^12 are read so that a fraction that reduces into range is taken.
  constexpr std::int64_t kReadLimit = 1000000000000;
  if (std::size_t slash = text.find('/'); slash != std::string_view::npos) {
    auto num = Digits(text.substr(0, slash), kReadLimit);
    auto den = Digits(text.substr(slash + 1), kReadLimit);
    if (!num || !den) return std::nullopt;
    return Reduced(*num, *den);
  }
  std::size_t point = text.find('.');
  std::string_view whole = text.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
  if (point != std::string_view::npos && (fraction.empty() || fraction.size() > kMaxFractionDigits))
    return std::nullopt;
  auto units = Digits(whole, kReadLimit);
  if (!units || *units > kMaxRate) return std::nullopt;
  std::int64_t num = *units, den = 1;
  for (char c : fraction) {
    if (c < '0' || c > '9') return std::nullopt;
    num = num * 10 + (c - '0');
    den *= 10;
  }
  return Reduced(num, den);
}

std::string RateText(Rate rate) {
  if (rate.den == 1) return detail::Decimal(rate.num);
  return detail::Decimal(rate.num) + "/" + detail::Decimal(rate.den);
}

std::string RateName(Rate rate) {
  for (const NtscName& name : kNtscNames)
    if (rate == name.rate) return std::string(name.text);
  return RateText(rate);
}

}  // namespace krel
