// The clock times of SubRip, WebVTT and ASS/SSA, and the time lines.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "krel/subtitle_times.h"

namespace krel {
namespace {

// Chooses which of the three parsers ReadExactly feeds a row's text to.
enum class Clock { SubRip, Vtt, Ass };

struct TimeCase {
  // Becomes the test's name suffix, so each row's name must be unique and made of letters and
  // digits only.
  const char* name;
  Clock clock;
  const char* text;
  // Milliseconds for SubRip and WebVTT, but centiseconds for ASS: "1:02:03.4" is 3723 s times 100
  // plus 40, giving 372340. Nothing means the text is refused.
  std::optional<std::int64_t> ticks;
};

// The accepted hours run up to 999999999 and one more is refused. SubRip needs all three fields
// and one to three fraction digits, and its last two fields take two digits at most.
const TimeCase kTimes[] = {
    {"SubRipComma", Clock::SubRip, "01:02:03,456", 3723456},
    {"SubRipPoint", Clock::SubRip, "01:02:03.456", 3723456},
    // The fraction is a decimal fraction: ",5" is half a second, not 5 ms.
    {"SubRipOneFractionDigit", Clock::SubRip, "00:00:01,5", 1500},
    {"SubRipTwoFractionDigits", Clock::SubRip, "00:00:01,05", 1050},
    {"SubRipOneDigitFields", Clock::SubRip, "0:0:1,001", 1001},
    {"SubRipManyHourDigits", Clock::SubRip, "123:04:05,678", ((123 * 60 + 4) * 60 + 5) * 1000 + 678},
    {"SubRipLeadingZeroHours", Clock::SubRip, "00000000000000001:00:00,000", 3600000},
    {"SubRipLargestHours", Clock::SubRip, "999999999:59:59,999", 999999999LL * 3600000 + 3599999},
    {"SubRipHoursTooLarge", Clock::SubRip, "1000000000:00:00,000", std::nullopt},
    {"SubRipNoHours", Clock::SubRip, "02:03,456", std::nullopt},
    {"SubRipFourFractionDigits", Clock::SubRip, "00:00:01,0000", std::nullopt},
    {"SubRipNoFraction", Clock::SubRip, "00:00:01", std::nullopt},
    {"SubRipEmptyFraction", Clock::SubRip, "00:00:01,", std::nullopt},
    {"SubRipSixtyMinutes", Clock::SubRip, "00:60:00,000", std::nullopt},
    {"SubRipSixtySeconds", Clock::SubRip, "00:00:60,000", std::nullopt},
    {"SubRipThreeDigitSeconds", Clock::SubRip, "00:00:001,000", std::nullopt},
    {"SubRipFourFields", Clock::SubRip, "00:00:00:01,000", std::nullopt},
    {"SubRipSign", Clock::SubRip, "-00:00:01,000", std::nullopt},
    {"SubRipBlankInside", Clock::SubRip, "00: 00:01,000", std::nullopt},
    {"SubRipTrailingByte", Clock::SubRip, "00:00:01,000x", std::nullopt},
    {"SubRipEmpty", Clock::SubRip, "", std::nullopt},
    {"VttWithoutHours", Clock::Vtt, "01:02.003", 62003},
    {"VttWithHours", Clock::Vtt, "1:01:02.003", 3662003},
    {"VttNoFraction", Clock::Vtt, "01:02", std::nullopt},
    {"VttSecondsOnly", Clock::Vtt, "02.003", std::nullopt},
    {"AssCentiseconds", Clock::Ass, "0:00:01.50", 150},
    {"AssOneFractionDigit", Clock::Ass, "1:02:03.4", 372340},
    {"AssComma", Clock::Ass, "0:00:01,50", 150},
    // Milliseconds are no whole number of centiseconds in general.
    {"AssThreeFractionDigits", Clock::Ass, "0:00:01.500", std::nullopt},
    {"AssNoHours", Clock::Ass, "00:01.50", std::nullopt},
};

class ClockTimes : public testing::TestWithParam<TimeCase> {};

TEST_P(ClockTimes, ReadExactly) {
  const TimeCase& c = GetParam();
  // Every Clock value has its own case, so a new enumerator needs one too, or its rows run without
  // checking anything.
  switch (c.clock) {
    case Clock::SubRip: EXPECT_EQ(ParseSubRipTime(c.text), c.ticks); break;
    case Clock::Vtt: EXPECT_EQ(ParseVttTime(c.text), c.ticks); break;
    case Clock::Ass: EXPECT_EQ(ParseAssTime(c.text), c.ticks); break;
  }
}

// Names each instance from the row's name rather than from its index, so a failure points at the
// case itself.
INSTANTIATE_TEST_SUITE_P(Cases, ClockTimes, testing::ValuesIn(kTimes),
                         [](const testing::TestParamInfo<TimeCase>& row) { return std::string(row.param.name); });

// One timing line and the pair of times it must give. The vtt field picks the WebVTT parser,
// otherwise the SubRip one.
struct TimeLineCase {
  const char* name;
  bool vtt;
  const char* line;
  // Start and end in milliseconds, returned as read: EndBeforeStart shows an end before its start
  // is not refused.
  std::optional<TimeRange> times;
};

// Blanks around the arrow are optional and text may follow the end time only after a blank
// (EndRunsOn). Nothing may come before the start, and the SubRip reader refuses WebVTT's hourless
// clock.
const TimeLineCase kTimeLines[] = {
    {"SubRip", false, "00:00:01,000 --> 00:00:02,500", TimeRange{1000, 2500}},
    {"BlanksAround", false, " \t00:00:01,000   -->\t 00:00:02,500  ", TimeRange{1000, 2500}},
    {"NoBlanksAtTheArrow", false, "00:00:01,000-->00:00:02,500", TimeRange{1000, 2500}},
    {"Coordinates", false, "00:00:01,000 --> 00:00:02,500 X1:100 X2:200 Y1:10 Y2:20", TimeRange{1000, 2500}},
    {"EndBeforeStart", false, "00:00:02,000 --> 00:00:01,000", TimeRange{2000, 1000}},
    {"NoArrow", false, "00:00:01,000 00:00:02,500", std::nullopt},
    {"ShortArrow", false, "00:00:01,000 -> 00:00:02,500", std::nullopt},
    {"EndRunsOn", false, "00:00:01,000 --> 00:00:02,500X1:100", std::nullopt},
    {"NumberBeforeStart", false, "1 00:00:01,000 --> 00:00:02,500", std::nullopt},
    {"NoEnd", false, "00:00:01,000 -->", std::nullopt},
    {"SubRipTakesNoVttTime", false, "00:01.000 --> 00:02.000", std::nullopt},
    {"Vtt", true, "00:01.000 --> 00:02.000", TimeRange{1000, 2000}},
    {"VttSettings", true, "01:00:01.000 --> 01:00:02.000 align:start position:10%",
     TimeRange{3601000, 3602000}},
};

class TimeLines : public testing::TestWithParam<TimeLineCase> {};

TEST_P(TimeLines, GiveBothTimes) {
  const TimeLineCase& c = GetParam();
  // Compares whole optional ranges, so TimeRange must support == and a missing range only matches
  // a missing one.
  EXPECT_EQ(c.vtt ? ParseVttTimeLine(c.line) : ParseSubRipTimeLine(c.line), c.times);
}

// Names the instances the same way as the clock cases, from each row's name.
INSTANTIATE_TEST_SUITE_P(Cases, TimeLines, testing::ValuesIn(kTimeLines),
                         [](const testing::TestParamInfo<TimeLineCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace krel
