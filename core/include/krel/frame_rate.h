// Frame rates as exact fractions, and their names on the command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace krel {

// Frames per second as a reduced fraction num/den, both positive.
struct Rate {
  std::int64_t num = 0;
  std::int64_t den = 1;
  friend bool operator==(const Rate&, const Rate&) = default;
};

// The largest rate taken, in frames per second.
inline constexpr std::int64_t kMaxRate = 1000;
// The largest term of a rate's reduced fraction.
inline constexpr std::int64_t kMaxRateTerm = 2147483647;
// The digits a rate may have after its decimal point, and in a whole number
// or a term of a ratio, leading zeros aside.
inline constexpr std::size_t kMaxRateDecimals = 9;
inline constexpr std::size_t kMaxRateDigits = 13;

// Why a text is no rate that can be used, from the first rule it breaks.
enum class RateProblem {
  None,
  NotARate,        // not digits, digits.digits or digits/digits
  TooManyDecimals,  // more than kMaxRateDecimals after the point
  TooManyDigits,   // a whole number or a term of more than kMaxRateDigits
  DividesByZero,   // a ratio over 0
  Zero,
  AboveMax,        // above kMaxRate
  TermAboveMax,    // a term of the reduced fraction above kMaxRateTerm
};

struct RateReading {
  std::optional<Rate> rate;  // when it can be used
  RateProblem problem = RateProblem::None;
  Rate reduced;  // for TermAboveMax: the reduced fraction, whose terms are too big
};

// The rounded names of the rates of 1000/1001 times a whole rate, the one
// table of them. A rate's first name is the one it is written as.
struct NamedRate {
  const char* name;
  Rate rate;
};
inline constexpr NamedRate kNtscRates[] = {
    {"23.976", {24000, 1001}}, {"23.98", {24000, 1001}}, {"29.97", {30000, 1001}},
    {"47.952", {48000, 1001}}, {"59.94", {60000, 1001}}, {"119.88", {120000, 1001}},
};

// A rate as typed: a whole number ("25"), a decimal ("29.5"), or a ratio
// ("24000/1001"). The decimals that stand for the NTSC rates mean their exact
// ratio: 23.976 and 23.98 are 24000/1001, 29.97 is 30000/1001, 47.952 is
// 48000/1001, 59.94 is 60000/1001 and 119.88 is 120000/1001.
RateReading ReadRate(std::string_view text);
// The rate, or nothing when ReadRate finds a problem.
std::optional<Rate> ParseRate(std::string_view text);

// "25" for a whole rate, else "24000/1001".
std::string RateText(Rate rate);
// The rate as the rate table names it: "23.976" for 24000/1001, "29.97",
// "47.952", "59.94", "119.88", else as RateText.
std::string RateName(Rate rate);

}  // namespace krel
