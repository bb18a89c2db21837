// Times as typed and their frames, and the exact frame <-> millisecond round
// trip through the SubRip and WebVTT clocks over a table of rates.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "krel/subtitle_times.h"
#include "krel/time_text.h"

namespace krel {
namespace {

constexpr Rate kPal{25, 1};
constexpr Rate kNtsc24{24000, 1001};

struct TypedCase {
  const char* name;
  const char* text;
  bool signed_allowed;
  std::optional<std::int64_t> frames_at_25;  // nothing: not a time
  bool whole = true;
};

const TypedCase kTyped[] = {
    {"Seconds", "2s", false, 50},
    {"SecondsWithAFraction", "2.5s", false, 63, false},  // 62.5 frames: the half goes up
    {"NegativeHalfGoesUpToo", "-2.5s", true, -62, false},
    {"PlusSign", "+1.2s", true, 30},
    {"MinusSign", "-1.2s", true, -30},
    {"Milliseconds", "0.040s", false, 1},
    {"NineDecimals", "0.000000001s", false, 0, false},
    {"ClockWithHours", "0:00:46.2", false, 1155},
    {"ClockSigned", "+0:01:02.300", true, 1558, false},
    {"ClockNegativeOneFrame", "-0:00:00.040", true, -1},
    {"ClockWithoutFraction", "1:00:00", false, 90000},
    {"ClockMinutesAndSeconds", "1:02.5", false, 1563, false},
    {"ClockMinutesOfAnyLength", "90:00", false, 135000},
    {"ClockCommaAsInSubRip", "0:00:46,200", false, 1155},
    {"ClockOneDigitFields", "0:0:1", false, 25},
    {"ClockLargestHours", "999999999:59:59", false, kMaxTimeSeconds * 25},
    // Not times.
    {"WholeNumberIsFrames", "25", true, std::nullopt},
    {"SignNotTaken", "-2s", false, std::nullopt},
    {"TwoSigns", "+-2s", true, std::nullopt},
    {"SecondsWithComma", "2,5s", false, std::nullopt},
    {"EmptyFraction", "2.s", false, std::nullopt},
    {"NoWholePart", ".5s", false, std::nullopt},
    {"TenDecimals", "0.0000000001s", false, std::nullopt},
    {"SixtySeconds", "0:00:60", false, std::nullopt},
    {"SixtyMinutes", "0:60:00", false, std::nullopt},
    {"ThreeDigitSeconds", "0:00:046", false, std::nullopt},
    {"FourFields", "0:00:00:01", false, std::nullopt},
    {"ClockWithAnS", "0:00:01s", false, std::nullopt},
    {"HoursTooLarge", "1000000000:00:00", false, std::nullopt},
    {"SecondsTooLarge", "3600000000000s", false, std::nullopt},
    {"Blank", " 2s", false, std::nullopt},
    {"TrailingByte", "2sx", false, std::nullopt},
    {"Empty", "", true, std::nullopt},
    {"SignAlone", "-", true, std::nullopt},
};

class TypedTimes : public testing::TestWithParam<TypedCase> {};

TEST_P(TypedTimes, BecomeFramesExactlyHalvesUp) {
  const TypedCase& c = GetParam();
  const std::optional<TypedTime> time = ParseTypedTime(c.text, c.signed_allowed);
  ASSERT_EQ(time.has_value(), c.frames_at_25.has_value());
  if (!time) return;
  EXPECT_EQ(time->text, c.text);
  EXPECT_EQ(TimeToFrames(*time, kPal), *c.frames_at_25);
  EXPECT_EQ(IsWholeFrames(*time, kPal), c.whole);
}

INSTANTIATE_TEST_SUITE_P(Table, TypedTimes, testing::ValuesIn(kTyped),
                         [](const testing::TestParamInfo<TypedCase>& row) { return std::string(row.param.name); });

TEST(TypedTimes, AtAnNtscRateTheFractionIsExact) {
  // 1001 s at 24000/1001 fps is exactly 24000 frames, which no float gives for every such time.
  const std::optional<TypedTime> time = ParseTypedTime("1001s", false);
  ASSERT_TRUE(time);
  EXPECT_EQ(TimeToFrames(*time, kNtsc24), 24000);
  EXPECT_TRUE(IsWholeFrames(*time, kNtsc24));
  const std::optional<TypedTime> clock = ParseTypedTime("1:00:00", false);
  ASSERT_TRUE(clock);
  EXPECT_EQ(TimeToFrames(*clock, kNtsc24), 86314);  // 86313.686...
}

TEST(FrameTimes, OneAndTwoFramesAtTheNtscRate) {
  // 1 frame is 41.708 ms and 2 frames 83.417 ms: each rounded once, from the exact fraction.
  EXPECT_EQ(FrameToMs(1, kNtsc24), 42);
  EXPECT_EQ(FrameToMs(2, kNtsc24), 83);
  EXPECT_EQ(FrameToMs(86314, kNtsc24), 3600013);  // no drift of 4 ms an hour
  EXPECT_EQ(MsToFrame(42, kNtsc24), 1);
  EXPECT_EQ(MsToFrame(83, kNtsc24), 2);
  // A half goes up: 20 ms is half a frame at 25 fps.
  EXPECT_EQ(MsToFrame(20, kPal), 1);
  EXPECT_EQ(MsToFrame(19, kPal), 0);
}

TEST(FileClock, SubRipAndWebVttHoursTakeTwoDigitsOrMore) {
  char text[kMaxFileClock];
  auto clock = [&text](WideInt ms, char separator) {
    return std::string(text, WriteFileClock(text, ms, separator));
  };
  EXPECT_EQ(clock(0, ','), "00:00:00,000");
  EXPECT_EQ(clock(3723456, ','), "01:02:03,456");
  EXPECT_EQ(clock(kMaxSubRipMs, ','), "99:59:59,999");
  EXPECT_EQ(clock(kMaxSubRipMs + 1, '.'), "100:00:00.000");
  // The highest frame at 1 fps.
  EXPECT_EQ(clock(FrameToMs(2147483647, {1, 1}), ','), "596523:14:07,000");
  // The highest frame at the slowest rate, past what 64 bits hold.
  EXPECT_EQ(clock(FrameToMs(2147483647, {1, 2147483647}), '.'), "1281023892814561:16:49.000");
}

// The rates a film comes at, and odd ones up to 999 fps.
const Rate kRates[] = {
    {1, 1},         {10, 1},       {12, 1},        {15, 1},       {24000, 1001}, {24, 1},     {25, 1},
    {30000, 1001},  {30, 1},       {48000, 1001},  {48, 1},       {50, 1},       {60000, 1001}, {60, 1},
    {100, 1},       {120000, 1001}, {120, 1},      {144, 1},      {240, 1},      {25, 2},     {7, 3},
    {2997, 125},    {1, 7},        {997, 1},       {999, 1},      {999999, 1001}, {1000, 1},
};

// Every frame of 0 to 200000 and the highest ones, through the text of a
// SubRip and a WebVTT clock and back, at every rate of the table.
TEST(FrameTimes, ExhaustiveRoundTripThroughTheClocks) {
  char text[kMaxFileClock];
  for (const Rate rate : kRates) {
    SCOPED_TRACE(RateText(rate));
    std::int64_t failures = 0;
    auto check = [&](std::int64_t frame) {
      const auto ms = static_cast<std::int64_t>(FrameToMs(frame, rate));
      const char separator = frame % 2 == 0 ? ',' : '.';
      const std::string_view clock(text, static_cast<std::size_t>(WriteFileClock(text, ms, separator) - text));
      const std::optional<std::int64_t> read = separator == ',' ? ParseSubRipTime(clock) : ParseVttTime(clock);
      if (read == ms && MsToFrame(*read, rate) == frame) return;
      if (++failures <= 5) ADD_FAILURE() << "frame " << frame << " came back from " << clock;
    };
    for (std::int64_t frame = 0; frame <= 200000; ++frame) check(frame);
    for (std::int64_t frame = 2147483647 - 20000; frame <= 2147483647; ++frame) check(frame);
    EXPECT_EQ(failures, 0);
  }
}

}  // namespace
}  // namespace krel
