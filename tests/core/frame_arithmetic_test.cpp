// The exact arithmetic of the timing commands: rates as typed, the rounding,
// the three mappings, the selection ranges, the mark and the frame-rate line.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "krel/decimal_number.h"
#include "krel/file_head.h"
#include "krel/frame_mapping.h"
#include "krel/frame_rate.h"
#include "krel/messages.h"
#include "krel/selection.h"

namespace krel {
namespace {

// The ratio that "23.976", "23.98", "24000/1001" and "48000/2002" all read as, since every
// accepted rate ends up in lowest terms.
constexpr Rate kNtsc24{24000, 1001};

// A decimal is read as a ratio over a power of ten and reduced, so "29.5" is 295/10 and becomes
// 59/2, while "0025" and "25.000" both come out 25/1.
TEST(ParseRate, WholeDecimalRatioAndTheNtscNames) {
  struct {
    const char* text;
    Rate rate;
  } const cases[] = {
      {"25", {25, 1}},           {"0025", {25, 1}},         {"29.5", {59, 2}},
      {"25.000", {25, 1}},       {"0.001", {1, 1000}},      {"1000", {1000, 1}},
      {"24000/1001", kNtsc24},   {"48000/2002", kNtsc24},   {"23.976", kNtsc24},
      {"23.98", kNtsc24},        {"29.97", {30000, 1001}},  {"59.94", {60000, 1001}},
      {"47.952", {48000, 1001}}, {"119.88", {120000, 1001}}, {"50/2", {25, 1}},
      // Only the usual spellings stand for the NTSC ratios; others are exact decimals.
      {"23.9760", {2997, 125}},  {"29.970", {2997, 100}},
      // A ratio whose terms only reduce into range is taken.
      {"4294967294/4294967294", {1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::optional<Rate> rate = ParseRate(c.text);
    ASSERT_TRUE(rate.has_value());
    // Numerator and denominator are compared one by one, so an unreduced answer such as 50/2 for
    // "50/2" fails here even though it names the same rate.
    EXPECT_EQ(rate->num, c.rate.num);
    EXPECT_EQ(rate->den, c.rate.den);
  }
}

// Each refusal with the first rule it breaks, and the reason as the user reads it.
TEST(ParseRate, RefusesWithTheRealReason) {
  using P = RateProblem;
  // When reason is null the refusal is expected to use the one general message built in the loop
  // below rather than a message naming the rule.
  struct {
    const char* text;
    RateProblem problem;
    const char* reason;  // after "TO-RATE "
  } const cases[] = {
      {"", P::NotARate, nullptr},       {"-25", P::NotARate, nullptr},   {"+25", P::NotARate, nullptr},
      {" 25", P::NotARate, nullptr},    {"25 ", P::NotARate, nullptr},   {"25.", P::NotARate, nullptr},
      {".5", P::NotARate, nullptr},     {"2.5.1", P::NotARate, nullptr}, {"1e3", P::NotARate, nullptr},
      {"25fps", P::NotARate, nullptr},  {"1/2/3", P::NotARate, nullptr}, {"/25", P::NotARate, nullptr},
      {"25/", P::NotARate, nullptr},    {"23,976", P::NotARate, nullptr}, {"header", P::NotARate, nullptr},
      {"0", P::Zero, "0 is 0, and a rate must be above 0"},
      {"0.0", P::Zero, "0.0 is 0, and a rate must be above 0"},
      {"0/5", P::Zero, "0/5 is 0, and a rate must be above 0"},
      {"5/0", P::DividesByZero, "5/0 divides by 0"},
      {"1000.5", P::AboveMax, "1000.5 is above 1000 frames a second"},
      {"1001", P::AboveMax, "1001 is above 1000 frames a second"},
      {"1001/1", P::AboveMax, "1001/1 is above 1000 frames a second"},
      {"99999999999999999999", P::AboveMax, "99999999999999999999 is above 1000 frames a second"},
      {"0.0000000001", P::TooManyDecimals, "0.0000000001 has more than 9 digits after the decimal point"},
      {"25.0000000000", P::TooManyDecimals, "25.0000000000 has more than 9 digits after the decimal point"},
      {"10000000000000/1", P::TooManyDigits, "10000000000000/1 has a term of more than 13 digits"},
      {"999.999999999", P::TermAboveMax,
       "999.999999999 has a term above 2147483647 in lowest terms, 999999999999/1000000000"},
      {"23.976023976", P::TermAboveMax,
       "23.976023976 has a term above 2147483647 in lowest terms, 2997002997/125000000"},
      {"2147483648/2147483647", P::TermAboveMax, "2147483648/2147483647 has a term above 2147483647 in lowest terms"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // ReadRate keeps the problem even when no rate comes out, which is what lets RateReason name
    // the first rule the text breaks.
    const RateReading reading = ReadRate(c.text);
    EXPECT_FALSE(reading.rate.has_value());
    EXPECT_EQ(reading.problem, c.problem);
    // Only the text of NotARate cases is left out of the message; the others repeat the text as
    // typed, before any reduction.
    EXPECT_EQ(RateReason("TO-RATE", c.text, reading),
              c.reason ? std::string("TO-RATE ") + c.reason
                       : "TO-RATE must be a frame rate such as 25, 29.5, 23.976 or 24000/1001, above 0 and at most 1000");
  }
  // Leading zeros do not count toward a term's digits.
  EXPECT_EQ(ParseRate("00000000000000025/1"), (Rate{25, 1}));
}

// A rate with denominator 1 is written as a whole number; any other is written as its ratio, never
// as a decimal such as "23.976".
TEST(RateText, WholeRatesPlainOthersAsRatios) {
  EXPECT_EQ(RateText({25, 1}), "25");
  EXPECT_EQ(RateText(kNtsc24), "24000/1001");
}

// Rounding adds one half and takes the floor, so -5/2 is -2.5 and goes to -2, and -1/2 is -0.5 and
// goes to 0, not away from zero.
TEST(RoundHalfUp, HalvesGoTowardPlusInfinity) {
  struct {
    std::int64_t n, d, want;
  } const cases[] = {
      {5, 2, 3},   {-5, 2, -2}, {3, 2, 2},    {-3, 2, -1},  {7, 3, 2},  {-7, 3, -2},
      {8, 3, 3},   {-8, 3, -3}, {0, 7, 0},    {6, 3, 2},    {-6, 3, -2}, {1, 2, 1},
      {-1, 2, 0},  {1, 3, 0},   {-1, 3, 0},   {2, 3, 1},    {-2, 3, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + "/" + std::to_string(c.d));
    EXPECT_EQ(static_cast<std::int64_t>(RoundHalfUp(c.n, c.d)), c.want);
  }
}

// The multiplier that stands in for a mapping's division gives what the
// division gives: at the edges of its range and for many other dividends.
TEST(HalfUpDivider, GivesWhatTheDivisionGives) {
  // 2^61 marks the edge of the divider's range, so divisors and dividends just below, at and just
  // above it are checked.
  const WideInt edge = WideInt{1} << 61;
  std::vector<WideInt> divisors = {1, 2, 3, 7, 1001, 25025, 1000000007, edge - 1, edge, edge + 1};
  std::vector<WideInt> dividends = {0, 1, 2, 500, 1000, 1001, 1002, edge - 2, edge - 1, edge, edge + 1, -1, -edge};
  // A fixed seed gives the same random cases on every run, so a failure can be repeated.
  std::uint64_t seed = 0x9E3779B97F4A7C15u;
  auto next = [&seed] {  // splitmix64: the same values on every run
    std::uint64_t z = (seed += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  };
  // Shifting right by 3 to 62 bits keeps each value below 2^61 while spreading sizes widely; the
  // added 1 keeps every divisor above 0.
  for (int i = 0; i < 40; ++i) divisors.push_back(static_cast<WideInt>(next() >> (3 + next() % 60)) + 1);
  for (int i = 0; i < 400; ++i) dividends.push_back(static_cast<WideInt>(next() >> (3 + next() % 60)));
  for (WideInt d : divisors) {
    const HalfUpDivider divider(d);
    std::vector<WideInt> cases = dividends;
    // For an even d, k*d + d/2 divided by d is exactly k plus one half, which must round up to
    // k+1; for an odd d, d/2 truncates, so the value lies just below a half.
    for (WideInt k : {0, 1, 999}) cases.push_back(k * d + d / 2);  // exact halves, for an even d
    // ASSERT stops at the first mismatch; the message shows both numbers as doubles, which may
    // print them only approximately.
    for (WideInt n : cases)
      ASSERT_TRUE(divider.Round(n) == RoundHalfUp(n, d))
          << static_cast<double>(n) << " / " << static_cast<double>(d);
  }
}

struct MappedFrame {
  std::int64_t frame, want;
};

// Map gives a wide integer; each result is cast to 64 bits before it is compared with the expected
// frame.
void ExpectMapping(const FrameMapping& mapping, std::initializer_list<MappedFrame> cases) {
  for (const MappedFrame& c : cases) {
    SCOPED_TRACE(c.frame);
    EXPECT_EQ(static_cast<std::int64_t>(mapping.Map(c.frame)), c.want);
  }
}

// 24000/1001 over 25 reduces to 960/1001, so frame 1001 maps exactly to 960 and frame 25 (about
// 23.98) rounds to 24.
TEST(FrameMapping, From25To23976AndBack) {
  // 25 -> 24000/1001 is f * 960/1001; back is f * 1001/960.
  ExpectMapping(FrameMapping::Rates({25, 1}, kNtsc24),
                {{0, 0}, {1, 1}, {25, 24}, {500, 480}, {1001, 960}, {1502, 1440}, {2147483647, 2059524776}});
  // The reverse factor is 1001/960: 480 * 1001/960 is 500.5, which rounds up to 501.
  ExpectMapping(FrameMapping::Rates(kNtsc24, {25, 1}),
                {{0, 0}, {1, 1}, {24, 25}, {960, 1001}, {480, 501} /* 500.5 */, {1440, 1502} /* 1501.5 */,
                 {2147483647, 2239199094}});
}

// 12 * 25/24 is 12.5, rounding up to 13, and 36 * 25/24 is 37.5, rounding up to 38, which shows
// ties go up.
TEST(FrameMapping, From24To25HasExactTiesThatGoUp) {
  // f * 25/24 ends in .5 exactly when f is 12 more than a multiple of 24.
  ExpectMapping(FrameMapping::Rates({24, 1}, {25, 1}),
                {{11, 11}, {12, 13}, {13, 14}, {24, 25}, {36, 38}, {2147483640, 2236962125}});
  // The way back has no ties: 24f/25 never ends in .5.
  ExpectMapping(FrameMapping::Rates({25, 1}, {24, 1}), {{13, 12}, {38, 36}, {12, 12}, {37, 36}});
}

// Going from 1/2147483647 to 1000 multiplies a frame by 1000 * 2147483647, and at the top frame
// the product needs more than 64 bits.
TEST(FrameMapping, ProductsPast64BitsStayExact) {
  // 2147483647 * 1000 * 2147483647 passes 2^64; a 64-bit product would wrap.
  const FrameMapping mapping = FrameMapping::Rates({1, 2147483647}, {1000, 1});
  EXPECT_EQ(mapping.Map(2147483647), WideInt{2147483647} * 1000 * 2147483647);
  EXPECT_EQ(static_cast<std::int64_t>(mapping.Map(0)), 0);
}

// An offset only adds: 100 - 150 is -50; the top frame minus 150 stays in range.
TEST(FrameMapping, OffsetAndTwoPoints) {
  ExpectMapping(FrameMapping::Offset(-150), {{100, -50}, {0, -150}, {2147483647, 2147483497}});
  // Through (100, 1000) and (300, 2000): scale 5, both anchors exact.
  ExpectMapping(FrameMapping::TwoPoints(100, 1000, 300, 2000), {{100, 1000}, {300, 2000}, {0, 500}, {101, 1005}});
  // Scale 1/2 below and above the first anchor: -0.5 and 0.5 both go up.
  ExpectMapping(FrameMapping::TwoPoints(10, 10, 12, 11), {{9, 10}, {11, 11}, {7, 9}, {10, 10}, {12, 11}});
  // The scale is (3003 - 0)/(3000 - 0), which reduces to 1001/1000; the accessors return the
  // reduced terms.
  const FrameMapping scaled = FrameMapping::TwoPoints(0, 0, 3000, 3003);
  EXPECT_EQ(scaled.ScaleNum(), 1001);
  EXPECT_EQ(scaled.ScaleDen(), 1000);
}

// The scale is given as num/den; a pair comes back only when some common rate pair lies within a
// tenth of a percent of it.
TEST(NearestRatePair, NamesCommonRatesWithinATenthOfAPercent) {
  struct {
    const char* name;
    std::int64_t num, den;
    const char* from;  // nullptr: no suggestion
    const char* to;
  } const cases[] = {
      {"ExactPal", 25, 24, "24", "25"},
      {"NtscToPal", 1001, 960, "23.976", "25"},
      {"PalToNtsc", 960, 1001, "25", "23.976"},
      {"Identity", 1, 1, nullptr, nullptr},
      {"NearerOneThanNtsc", 10004, 10000, nullptr, nullptr},
      {"FarFromAll", 7, 3, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<RatePair> pair = NearestRatePair(c.num, c.den);
    ASSERT_EQ(pair.has_value(), c.from != nullptr);
    if (!pair) continue;
    EXPECT_STREQ(pair->from, c.from);
    EXPECT_STREQ(pair->to, c.to);
  }
  // Just inside 0.1 % of 30/25, and just outside, where no other pair is near.
  EXPECT_TRUE(NearestRatePair(12011, 10000).has_value());
  EXPECT_FALSE(NearestRatePair(12013, 10000).has_value());
}

// The one reader of whole numbers behind frame numbers, offsets, ranges and rates.
TEST(ParseDigits, DigitsOnlyUpToTheHighestAndAnyLeadingZeros) {
  // With the highest value at UINT64_MAX, only the 64-bit range limits what is read.
  constexpr std::uint64_t kAll = UINT64_MAX;
  struct {
    const char* text;
    std::uint64_t highest;
    std::optional<std::uint64_t> value;
  } const cases[] = {
      {"0", 9, 0},
      {"000", 9, 0},
      {"007", 7, 7},
      {"008", 7, std::nullopt},
      {"0000000000000000000000000000042", kAll, 42},  // zeros past 20 digits
      {"18446744073709551615", kAll, kAll},           // 20 digits, the most
      {"18446744073709551616", kAll, std::nullopt},   // one past 2^64
      {"99999999999999999999", kAll, std::nullopt},
      {"100000000000000000000", kAll, std::nullopt},  // 21 digits
      {"2147483647", 2147483647, 2147483647},
      {"2147483648", 2147483647, std::nullopt},
      {"", kAll, std::nullopt},
      {"+1", kAll, std::nullopt},
      {"-1", kAll, std::nullopt},
      {" 1", kAll, std::nullopt},
      {"1 ", kAll, std::nullopt},
      {"1a", kAll, std::nullopt},
      {"1/2", kAll, std::nullopt},
      {"12345678901234567890x", kAll, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseDigits(c.text, c.highest), c.value);
    // IsDigits must agree with the plain rule of a text that is not empty and holds digits only,
    // whatever ParseDigits decides about its size.
    EXPECT_EQ(IsDigits(c.text), std::string_view(c.text).find_first_not_of("0123456789") == std::string_view::npos &&
                                    *c.text != '\0');
  }
  // Frame numbers go up to 2147483647, and leading zeros do not count against that bound.
  EXPECT_EQ(ParseFrameNumber("0002147483647"), 2147483647);
  EXPECT_EQ(ParseFrameNumber("2147483648"), std::nullopt);
  // The view has length 2 and holds a NUL after the 1; the NUL is not a digit, so the text is
  // refused.
  EXPECT_EQ(ParseDigits(std::string_view("1\0", 2), kAll), std::nullopt);
}

// The two bounds given to ParseNumberRange fill in a missing end: "120-" runs to the highest,
// "-340" starts at the lowest.
TEST(ParseNumberRange, EndsLeftOutAndEdges) {
  constexpr std::int64_t kTop = std::numeric_limits<std::int64_t>::max();
  struct {
    const char* text;
    std::int64_t first, last;
  } const cases[] = {
      {"120-340", 120, 340}, {"120-", 120, kTop}, {"-340", 1, 340}, {"7", 7, 7},
      {"5-5", 5, 5},         {"1-", 1, kTop},     {"0009-010", 9, 10},
      {"9223372036854775807", kTop, kTop},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::optional<NumberRange> range = ParseNumberRange(c.text, 1, kTop);
    ASSERT_TRUE(range.has_value());
    EXPECT_EQ(range->first, c.first);
    EXPECT_EQ(range->last, c.last);
  }
  // Refusals include "0" under the lowest bound of 1, "6-5" with its ends reversed, a lone "-",
  // and a value one past the 64-bit maximum.
  for (const char* text : {"", "-", "0", "0-5", "6-5", "1--2", "a-b", "1-2-3", " 1-2", "+1-2", "1.5",
                           "9223372036854775808"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParseNumberRange(text, 1, kTop).has_value());
  }
  // The last end is checked against the highest bound as well as the first end.
  EXPECT_FALSE(ParseNumberRange("0-2147483648", 0, 2147483647).has_value());
  // With no number on either side of the dash, the range is refused even though both ends could
  // default.
  EXPECT_EQ(ParseNumberRange("-", 0, 2147483647), std::nullopt);
  EXPECT_EQ(ParseNumberRange("100-", 0, 2147483647)->last, 2147483647);
}

// A line must fall in the lines range and its start in the frames range, both inclusive; a start
// that could not be read fails any frames range.
TEST(Selection, BothRangesMustHoldAndAnUnreadableStartIsNeverInAFrameRange) {
  Selection selection;
  selection.lines = NumberRange{2, 4};
  selection.frames = NumberRange{100, 200};
  EXPECT_TRUE(selection.Selects(2, 100));
  EXPECT_TRUE(selection.Selects(4, 200));
  EXPECT_FALSE(selection.Selects(1, 150));
  EXPECT_FALSE(selection.Selects(5, 150));
  EXPECT_FALSE(selection.Selects(3, 99));
  EXPECT_FALSE(selection.Selects(3, 201));
  EXPECT_FALSE(selection.Selects(3, std::nullopt));
  // Without a frames range, a line whose start could not be read is still selected.
  selection.frames.reset();
  EXPECT_TRUE(selection.Selects(3, std::nullopt));
  // A selection with neither range selects every line.
  EXPECT_TRUE(Selection{}.Selects(1, std::nullopt));
}

// The three-byte mark is removed only when it begins the text; it is returned and the view is
// moved past it.
TEST(FileHead, TheMarkComesOffTheFirstLineOnly) {
  std::string_view line = "\xEF\xBB\xBF{1}{2}x";
  EXPECT_EQ(TakeUtf8Mark(line), kUtf8Mark);
  EXPECT_EQ(line, "{1}{2}x");
  // Two of the three bytes, a UTF-16 mark, and the mark placed after other text all return an
  // empty string and leave the view as it was.
  for (std::string_view other : {"{1}{2}x", "\xEF\xBB{1}{2}x", "\xFF\xFE{1}{2}x", "x\xEF\xBB\xBF"}) {
    std::string_view kept = other;
    EXPECT_EQ(TakeUtf8Mark(kept), "");
    EXPECT_EQ(kept, other);
  }
}

// The line is known by its shape, whether or not its rate can be used.
TEST(FileHead, TheFrameRateLineShapes) {
  // A line counts as a frame-rate line by its shape alone: "{1}{1}" or "{0}{0}", then a rate with
  // no blank before it, then blanks only.
  struct {
    const char* line;
    const char* text;  // nullptr: not a frame-rate line
    const char* blanks;
    RateProblem problem;
  } const cases[] = {
      {"{1}{1}25", "25", "", RateProblem::None},
      {"{0}{0}23.976", "23.976", "", RateProblem::None},
      {"{1}{1}24000/1001", "24000/1001", "", RateProblem::None},
      {"{1}{1}23.976 \t ", "23.976", " \t ", RateProblem::None},
      {"{1}{1}23.976023976", "23.976023976", "", RateProblem::TermAboveMax},
      {"{1}{1}25.0000000000", "25.0000000000", "", RateProblem::TooManyDecimals},
      {"{1}{1}0", "0", "", RateProblem::Zero},
      {"{1}{1}2000", "2000", "", RateProblem::AboveMax},
      {"{1}{1}", nullptr, "", {}},
      {"{1}{1}  ", nullptr, "", {}},
      {"{1}{1}25 fps", nullptr, "", {}},
      {"{1}{1} 25", nullptr, "", {}},
      {"{2}{2}25", nullptr, "", {}},
      {"{01}{1}25", nullptr, "", {}},
      {"{1}{0}25", nullptr, "", {}},
      {"{1}{1}Hello", nullptr, "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::optional<FrameRateLine> rate_line = ReadFrameRateLine(c.line);
    ASSERT_EQ(rate_line.has_value(), c.text != nullptr);
    if (!rate_line) continue;
    EXPECT_EQ(rate_line->text, c.text);
    EXPECT_EQ(rate_line->blanks, c.blanks);
    // The frames part is always the first six characters, since only the one-digit forms "{1}{1}"
    // and "{0}{0}" are taken.
    EXPECT_EQ(rate_line->frames, std::string_view(c.line).substr(0, 6));
    EXPECT_EQ(rate_line->rate.problem, c.problem);
    // The rate read from the line must equal what ParseRate gives for its text, including no rate
    // at all when the text breaks a rule.
    EXPECT_EQ(rate_line->rate.rate, ParseRate(c.text));
  }
}

}  // namespace
}  // namespace krel
