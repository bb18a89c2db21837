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

// A rate as typed: a whole number ("25"), a decimal ("29.5"), or a ratio
// ("24000/1001"). The decimals that stand for the NTSC rates mean their exact
// ratio: 23.976 and 23.98 are 24000/1001, 29.97 is 30000/1001, 47.952 is
// 48000/1001, 59.94 is 60000/1001 and 119.88 is 120000/1001. Nothing when
// the text is none of these, the rate is 0 or above kMaxRate, or a term of
// the reduced fraction is above 2147483647.
std::optional<Rate> ParseRate(std::string_view text);

// "25" for a whole rate, else "24000/1001".
std::string RateText(Rate rate);
// The rate as the rate table names it: "23.976" for 24000/1001, "29.97",
// "47.952", "59.94", "119.88", else as RateText.
std::string RateName(Rate rate);

}  // namespace krel
