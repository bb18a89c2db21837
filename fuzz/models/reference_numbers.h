// What the plain models share: numbers in 128 bits written and rounded step
// by step, and the two frame groups of a line walked byte by byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace krel::model {

// A fraction in 128 bits, kept with a positive denominator, never reduced.
__extension__ using Big = __int128;
struct Fraction {
  Big num = 0;
  Big den = 1;
};

inline constexpr Big kTopFrame = 2147483647;

std::string Text(Big v);
bool AllDigits(std::string_view s);
// The value of a run of digits; -1 when it is empty or above kTopFrame.
Big Number(std::string_view digits);
// The largest whole number not above n/d, for d > 0.
Big Floor(Big n, Big d);
// round(x) with halves up: floor(x + 1/2).
Big Round(Fraction x);
Big Gcd(Big a, Big b);
// "25" for a whole rate, else "num/den", reduced.
std::string RateName(Fraction rate);

// A line in three parts, when both of its groups are closed.
struct Parts {
  bool closed = false;
  std::string start, end, rest;
};
// "{", digits, "}", "{", digits, "}", the rest.
Parts Split(const std::string& line);

// A rate as typed, or why it is none: kNotARate for a text of another
// shape, else what the reason says after the rate.
inline constexpr std::string_view kNotARate = "not a rate";
struct RateRead {
  std::optional<Fraction> rate;
  std::string problem;
};
RateRead ReadReferenceRate(std::string_view text);
// The rate alone: nothing when it is none.
std::optional<Fraction> ReferenceRate(std::string_view text);

// Line 1 of the shape {1}{1}R or {0}{0}R, R a rate's shape with blanks
// after it, whether or not R can be used.
struct RateLine {
  std::string text, blanks;
  RateRead rate;
};
std::optional<RateLine> ReadRateLine(const std::string& line);

}  // namespace krel::model
