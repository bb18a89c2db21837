// Frame rates.
#include "krel/frame_rate.h"

#include <numeric>

#include "decimal.h"
#include "krel/decimal_number.h"

namespace krel {
namespace {

// Strips leading zeros so that digit counts measure only significant digits; a text of all zeros
// becomes empty.
std::string_view Significant(std::string_view digits) noexcept {
  while (!digits.empty() && digits.front() == '0') digits.remove_prefix(1);
  return digits;
}

// The value of digits of at most kMaxRateDigits significant ones, below
// 10^13; 0 for none.
std::int64_t Value(std::string_view digits) noexcept {
  return static_cast<std::int64_t>(ParseDigits(digits, UINT64_MAX).value_or(0));
}

RateReading Problem(RateProblem problem) { return {std::nullopt, problem, {}}; }

// num/den as read, with 0 < den: both below 10^13.
RateReading Reduced(std::int64_t num, std::int64_t den) {
  // A zero numerator is refused before gcd, and callers pass den > 0, so the gcd is never 0.
  if (num == 0) return Problem(RateProblem::Zero);
  const std::int64_t common = std::gcd(num, den);
  const Rate rate{num / common, den / common};
  // The limits apply to the reduced fraction, so 60000/1000 passes as 60/1; TermAboveMax keeps the
  // reduced rate so it can be reported.
  if (rate.num > kMaxRate * rate.den) return Problem(RateProblem::AboveMax);  // den < 10^13: no overflow
  if (rate.num > kMaxRateTerm || rate.den > kMaxRateTerm) return {std::nullopt, RateProblem::TermAboveMax, rate};
  return {rate, RateProblem::None, {}};
}

}  // namespace

// Tries an exact NTSC name first, then "num/den", then a decimal. For example, "23.976" reads as
// whole 23 and fraction "976", so den = 1000 and num = 23976, which reduce by 8 to 2997/125.
RateReading ReadRate(std::string_view text) {
  for (const NamedRate& name : kNtscRates)
    if (text == name.name) return {name.rate, RateProblem::None, {}};
  if (std::size_t slash = text.find('/'); slash != std::string_view::npos) {
    const std::string_view num = text.substr(0, slash), den = text.substr(slash + 1);
    if (!IsDigits(num) || !IsDigits(den)) return Problem(RateProblem::NotARate);
    // Long terms are read so that a fraction that reduces into range is taken.
    if (Significant(num).size() > kMaxRateDigits || Significant(den).size() > kMaxRateDigits)
      return Problem(RateProblem::TooManyDigits);
    // A zero denominator is found only after the digit counts pass, so "1/0000" gives
    // DividesByZero.
    if (Value(den) == 0) return Problem(RateProblem::DividesByZero);
    return Reduced(Value(num), Value(den));
  }
  const std::size_t point = text.find('.');
  // With no point, whole is the entire text and fraction is empty, so "25" becomes 25/1.
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
  if (!IsDigits(whole) || (point != std::string_view::npos && !IsDigits(fraction)))
    return Problem(RateProblem::NotARate);
  if (fraction.size() > kMaxRateDecimals) return Problem(RateProblem::TooManyDecimals);
  if (Significant(whole).size() > 4 || Value(whole) > kMaxRate) return Problem(RateProblem::AboveMax);
  std::int64_t den = 1;
  // den is 10 to the power of the number of decimals.
  for (std::size_t i = 0; i < fraction.size(); ++i) den *= 10;
  return Reduced(Value(whole) * den + Value(fraction), den);
}

// Keeps only the rate and drops the problem.
std::optional<Rate> ParseRate(std::string_view text) { return ReadRate(text).rate; }

// Whole rates print bare, such as "25"; the rest print as "num/den".
std::string RateText(Rate rate) {
  if (rate.den == 1) return detail::Decimal(rate.num);
  return detail::Decimal(rate.num) + "/" + detail::Decimal(rate.den);
}

// The NTSC name is preferred over the plain fraction.
std::string RateName(Rate rate) {
  for (const NamedRate& name : kNtscRates)
    if (rate == name.rate) return name.name;
  return RateText(rate);
}

}  // namespace krel
