// shift, fps and sync on real files: the new file and the report byte for
// byte, the messages, and the refusals that leave the disk untouched.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "bytes.h"
#include "expect_throw_msg.h"
#include "krel/failures.h"
#include "krel/retime.h"
#include "temp_dir.h"

namespace krel {
namespace {

using test::Bytes;
namespace fs = std::filesystem;
using Command = std::function<Outcome(const std::string& original, const std::string& new_path)>;

// A Rate is a ratio of two whole numbers, so kNtsc24 holds the exact rate the text "23.976" stands
// for, and conversions below can be checked frame by frame.
constexpr Rate kPal{25, 1};
constexpr Rate kNtsc24{24000, 1001};

// Line numbers count from 1 and include malformed lines (see LinesCountMalformedOnesToo), and both
// ends of the range are selected.
RetimeOptions Lines(std::int64_t first, std::int64_t last) {
  RetimeOptions options;
  options.selection.lines = NumberRange{first, last};
  return options;
}

// Selects a line by its start frame alone, both ends included: with Frames(100, 200), {99}{150}
// and {201}{202} stay, {200}{201} moves, and a line with an empty start such as {}{150} is never
// selected.
RetimeOptions Frames(std::int64_t first, std::int64_t last) {
  RetimeOptions options;
  options.selection.frames = NumberRange{first, last};
  return options;
}

// Each case gets the same layout: the original as film.sub and the output as new.sub in one
// temporary folder, with the report expected as krel_err.txt beside it.
class RetimeFiles : public testing::Test {
 protected:
  // "%s generated" with generate's tail for the errors, then the notes.
  std::string Generated(int errors, const std::string& notes = "") const {
    // With errors = 2 this gives "<dir>/new.sub generated (2 errors found)", the check-the-report
    // sentence and the retry sentence, each joined by CRLF; the notes follow after one more CRLF
    // only when there are any.
    std::string text = dir_.Path("new.sub") + " generated";
    if (errors != 0)
      text += " (" + std::to_string(errors) + " errors found)\r\nCheck " + dir_.Path("krel_err.txt") +
              " for details.\r\nPlease correct the errors and then try again.";
    return notes.empty() ? text : text + "\r\n" + notes;
  }

  // One table row: the bytes to save as the original, the command to run on it, and the exact
  // bytes, report and message the run must give.
  struct Case {
    const char* name;
    std::string original;
    Command command;
    std::string new_file;
    // The report is compared whole, so a row with a report must list every malformed line with its
    // number.
    std::optional<std::string> report;  // nullopt: none written
    // Only feeds the "(N errors found)" tail of the expected message; it is not counted from the
    // report.
    int errors;
    std::string notes;
  };

  // Runs one row and checks every visible effect of the save, so a wrong byte anywhere fails the
  // row.
  void Run(const Case& c) {
    SCOPED_TRACE(c.name);
    // Clearing first keeps a report or new file left by an earlier row from passing this row's
    // existence checks.
    dir_.Clear();
    const std::string original = dir_.Write("film.sub", c.original);
    Outcome outcome = c.command(original, dir_.Path("new.sub"));
    EXPECT_FALSE(outcome.refused()) << outcome.reason;
    EXPECT_EQ(outcome.message, Generated(c.errors, c.notes));
    EXPECT_EQ(dir_.Read("new.sub"), c.new_file);
    // ASSERT rather than EXPECT, so a missing report stops the row before Read is asked for a file
    // that is not there.
    ASSERT_EQ(dir_.Exists("krel_err.txt"), c.report.has_value());
    if (c.report) {
      EXPECT_EQ(dir_.Read("krel_err.txt"), *c.report);
    }
    // Every command must leave the original byte for byte as it was written.
    EXPECT_EQ(dir_.Read("film.sub"), c.original);
  }

  // Refused with the reason, and nothing written: no new file, no report.
  void ExpectRefused(const char* name, const std::string& original_bytes, const Command& command,
                     const std::string& reason) {
    // The name goes into the failure trace, since one test calls this many times.
    SCOPED_TRACE(name);
    dir_.Clear();
    const std::string original = dir_.Write("film.sub", original_bytes);
    Outcome outcome = command(original, dir_.Path("new.sub"));
    // Stated marks a refusal that carries a reason; the other Refusal values are checked on their
    // own in RefusalsOfGenerateAndItsFailures.
    EXPECT_EQ(outcome.refusal, Refusal::Stated);
    EXPECT_EQ(outcome.reason, reason);
    EXPECT_EQ(outcome.message, "");
    // A refusal must come before anything is written, so neither output name may exist afterwards.
    EXPECT_FALSE(dir_.Exists("new.sub"));
    EXPECT_FALSE(dir_.Exists("krel_err.txt"));
  }

  test::TempDir dir_;
};

// Captures by value so the command still holds its offset and options when the table that stores
// it runs it later.
Command Shift(std::int32_t offset, RetimeOptions options = {}) {
  return [=](const std::string& o, const std::string& n) { return ShiftFrames(o, n, offset, options); };
}
// With clamp set, a frame that would fall below 0 or above 2147483647 is set to that bound and
// counted: -50 on {10}{60} gives {0}{10}, one clamp.
Command Clamped(std::int32_t offset) {
  RetimeOptions options;
  options.clamp = true;
  return Shift(offset, options);
}
// When from is empty the rate comes from the file's frame-rate line; to_text is what the rewritten
// rate line then states, so "23.976" and "24000/1001" give different bytes for the same Rate.
Command Fps(std::optional<Rate> from, Rate to, std::string to_text, RetimeOptions options = {}) {
  return [=](const std::string& o, const std::string& n) {
    return ConvertFrameRate(o, n, from, to, to_text, options);
  };
}
// An Anchor pairs a line number with the frame that line's start must land on; two anchors fix one
// scale and offset for the whole file.
Command Sync(Anchor a, Anchor b, RetimeOptions options = {}) {
  return [=](const std::string& o, const std::string& n) { return SyncFrames(o, n, a, b, options); };
}

// A text that does not parse fails the calling test here and yields a default TypedTime, so the
// row still runs and reports its own mismatch.
TypedTime Time(const char* text) {
  std::optional<TypedTime> time = ParseTypedTime(text, true);
  EXPECT_TRUE(time) << text;
  return time.value_or(TypedTime{});
}
Command ShiftBy(const char* time, RetimeOptions options = {}) {
  return [=](const std::string& o, const std::string& n) { return ShiftByTime(o, n, Time(time), options); };
}
// This rate serves only when the file has no usable frame-rate line; a usable one wins (see
// TheFrameRateLineWinsOverFps).
RetimeOptions AtFps(Rate rate) {
  RetimeOptions options;
  options.fps = rate;
  return options;
}
// An empty text leaves that bound unset, so Times("10s", "") selects every start from frame 250 at
// 25 fps on.
RetimeOptions Times(const char* from, const char* to, std::optional<Rate> fps = std::nullopt) {
  RetimeOptions options;
  options.times = TimeSelection{};
  if (*from) options.times->from = Time(from);
  if (*to) options.times->to = Time(to);
  options.fps = fps;
  return options;
}
// Malformed lines are then written where they stood instead of being left out, though they are
// still reported and counted as errors.
RetimeOptions KeepMalformed(RetimeOptions options = {}) {
  options.keep_malformed = true;
  return options;
}
// The time becomes a frame at the file's rate: "0:00:09.2" is frame 230 at 25 fps.
Anchor AtTime(std::int64_t line, const char* time) { return {line, Time(time)}; }

// In the first row, {0110}{120} becomes {60}{70}: leading zeros are dropped, and the LF ending is
// written as CRLF.
TEST_F(RetimeFiles, Shift) {
  const Case table[] = {
      {"MalformedLinesAsGenerateReportsThem",
       Bytes("{100}{200}Hello|World\r\n\r\n{1a}{2}x\r\n{0110}{120}x{y}\n"), Shift(-50),
       Bytes("{50}{150}Hello|World\r\n{60}{70}x{y}\r\n"), Bytes("Line 2: \r\nLine 3: {1a}{2}x\r\n"), 2, ""},
      {"LinesFromOneOnLeaveTheOthersByteForByte",
       Bytes("{0001}{2}a\r\n{0010}{20}b\r\n{30}{40}c\r\n"), Shift(5, Lines(2, 3)),
       Bytes("{0001}{2}a\r\n{15}{25}b\r\n{35}{45}c\r\n"), std::nullopt, 0, "1 lines not selected, written unchanged"},
      {"LinesCountMalformedOnesToo",
       Bytes("bad\r\n{10}{20}b\r\n{30}{40}c\r\n"), Shift(5, Lines(1, 2)),
       Bytes("{15}{25}b\r\n{30}{40}c\r\n"), Bytes("Line 1: bad\r\n"), 1, "1 lines not selected, written unchanged"},
      {"FramesSelectByStartFrameOnly",
       Bytes("{99}{150}a\r\n{100}{300}b\r\n{200}{201}c\r\n{201}{202}d\r\n{}{150}e\r\n"), Shift(1000, Frames(100, 200)),
       Bytes("{99}{150}a\r\n{1100}{1300}b\r\n{1200}{1201}c\r\n{201}{202}d\r\n{}{150}e\r\n"), std::nullopt, 0,
       "3 lines not selected, written unchanged"},
      {"NumbersThatCannotBeAdjustedStayAsTheyStand",
       Bytes("{}{50}a\r\n{10}{}b\r\n{99999999999}{5}c\r\n{10}{20\r\n{1234\r\n{1}{2}d\r\n"), Shift(10),
       Bytes("{}{60}a\r\n{20}{}b\r\n{99999999999}{15}c\r\n{10}{20\r\n{1234\r\n{11}{12}d\r\n"), std::nullopt, 0,
       "5 lines hold a frame number that cannot be adjusted, written unchanged"},
      {"TheFrameRateLineNeverMoves",
       Bytes("{1}{1}23.976\r\n{1}{1}25\r\n"), Shift(100),
       Bytes("{1}{1}23.976\r\n{101}{101}25\r\n"), std::nullopt, 0, ""},
      // Its shape makes the line, whether or not its rate can be used.
      {"ARateOfTooManyDigitsStillMakesTheFrameRateLine",
       Bytes("{1}{1}23.976023976\r\n{1}{2}x\r\n"), Shift(100),
       Bytes("{1}{1}23.976023976\r\n{101}{102}x\r\n"), std::nullopt, 0, ""},
      {"TrailingBlanksStayOnTheFrameRateLine",
       Bytes("{0}{0}23.976 \t\r\n{1}{2}x\r\n"), Shift(100),
       Bytes("{0}{0}23.976 \t\r\n{101}{102}x\r\n"), std::nullopt, 0, ""},
      // A Ctrl-Z at a multiple of 128 bytes ends the input, even inside a line.
      {"ACtrlZThatHidesBytesIsTold",
       "{1}{2}" + std::string(122, 'a') + "\x1A{3}{4}b\r\n", Shift(1),
       "{2}{3}" + std::string(122, 'a') + "\r\n", std::nullopt, 0,
       "the input ends at a Ctrl-Z at byte 128; 9 bytes after it are not read"},
      {"ACtrlZAtTheEndHidesNothing",
       Bytes("{1}{2}x\r\n\x1A"), Shift(1), Bytes("{2}{3}x\r\n"), std::nullopt, 0, ""},
      {"TheMarkStaysInFrontAndIsNoPartOfLineOne",
       Bytes("\xEF\xBB\xBF{1}{2}x\r\n"), Shift(1), Bytes("\xEF\xBB\xBF{2}{3}x\r\n"), std::nullopt, 0, ""},
      {"TheMarkGoesBeforeTheFirstLineWritten",
       Bytes("\xEF\xBB\xBF" "bad\r\n{1}{2}x\r\n"), Shift(1), Bytes("\xEF\xBB\xBF{2}{3}x\r\n"), Bytes("Line 1: bad\r\n"),
       1, ""},
      {"TheMarkBeforeTheFrameRateLine",
       Bytes("\xEF\xBB\xBF{0}{0}25\r\n{1}{2}x\r\n"), Shift(1), Bytes("\xEF\xBB\xBF{0}{0}25\r\n{2}{3}x\r\n"),
       std::nullopt, 0, ""},
      {"AMarkLaterInTheFileIsText",
       Bytes("{1}{2}x\r\n\xEF\xBB\xBF{1}{2}x\r\n"), Shift(1), Bytes("{2}{3}x\r\n"),
       Bytes("Line 2: \xEF\xBB\xBF{1}{2}x\r\n"), 1, ""},
      {"ClampCountsEveryFrameItSets",
       Bytes("{10}{60}a\r\n{40}{100}b\r\n"), Clamped(-50), Bytes("{0}{10}a\r\n{0}{50}b\r\n"), std::nullopt, 0,
       "2 frame numbers clamped"},
      {"ClampAtTheTop",
       Bytes("{2147483000}{2147483647}a\r\n"), Clamped(1000), Bytes("{2147483647}{2147483647}a\r\n"), std::nullopt,
       0, "2 frame numbers clamped"},
      {"EmptyFile", "", Shift(1), "", std::nullopt, 0, ""},
  };
  // Each row clears the folder first, so order in the table does not matter.
  for (const Case& c : table) Run(c);
}

// 25 to 24000/1001 multiplies a frame by 24000/25025: frame 500 gives 479.52, written 480, and
// 1001 gives 959.999, written 960.
TEST_F(RetimeFiles, FrameRate) {
  const std::string kLeftAt24 =
      "1 lines not selected, written unchanged\r\n"
      "the frame-rate line still states 24: lines outside the selection stay at that rate";
  // From 24000/1001 back to 25, frame 480 gives exactly 500.5, written 501, so a half rounds up.
  const Case cases[] = {
      {"From25To23976WithTheRateLineRewrittenAsTyped",
       Bytes("{1}{1}25\r\n{25}{500}a\r\n{1001}{1502}b\r\n"), Fps(kPal, kNtsc24, "23.976"),
       Bytes("{1}{1}23.976\r\n{24}{480}a\r\n{960}{1440}b\r\n"), std::nullopt, 0, ""},
      {"FromTheHeaderBackTo25",
       Bytes("{0}{0}23.976\r\n{24}{480}a\r\n{960}{1440}b\r\n"), Fps(std::nullopt, kPal, "25"),
       Bytes("{0}{0}25\r\n{25}{501}a\r\n{1001}{1502}b\r\n"), std::nullopt, 0, ""},
      {"ARatioAsTyped",
       Bytes("\xEF\xBB\xBF{1}{1}25\r\n{25}{50}a\r\n"), Fps(std::nullopt, kNtsc24, "24000/1001"),
       Bytes("\xEF\xBB\xBF{1}{1}24000/1001\r\n{24}{48}a\r\n"), std::nullopt, 0, ""},
      {"WithoutARateLineEveryLineIsConverted",
       Bytes("{12}{36}a\r\n{1}{1}25\r\n"), Fps(Rate{24, 1}, kPal, "25"),
       Bytes("{13}{38}a\r\n{1}{1}25\r\n"), std::nullopt, 0, ""},
      {"TheRateLineKeepsItsRateWhenLineOneIsNotSelected",
       Bytes("{1}{1}24\r\n{24}{48}a\r\n{48}{72}b\r\n"), Fps(Rate{24, 1}, kPal, "25", Lines(3, 3)),
       Bytes("{1}{1}24\r\n{24}{48}a\r\n{50}{75}b\r\n"), std::nullopt, 0,
       kLeftAt24},
      {"MalformedLines",
       Bytes("{1}{1}25\r\nbad\r\n{25}{50}a\r\n"), Fps(std::nullopt, Rate{50, 1}, "50"),
       Bytes("{1}{1}50\r\n{50}{100}a\r\n"), Bytes("Line 2: bad\r\n"), 1, ""},
      {"TrailingBlanksStayAfterTheNewRate",
       Bytes("\xEF\xBB\xBF{1}{1}25  \r\n{25}{50}a\r\n"), Fps(std::nullopt, Rate{50, 1}, "50"),
       Bytes("\xEF\xBB\xBF{1}{1}50  \r\n{50}{100}a\r\n"), std::nullopt, 0, ""},
      {"ARateLineWhoseRateCannotBeUsedGetsTheNewRate",
       Bytes("{1}{1}23.976023976\r\n{24}{48}a\r\n"), Fps(Rate{24, 1}, kPal, "25"),
       Bytes("{1}{1}25\r\n{25}{50}a\r\n"), std::nullopt, 0, ""},
      // Lines left at the old rate: the file no longer has one rate to state.
      {"FramesThatLeaveLinesOutKeepTheRateLine",
       Bytes("\xEF\xBB\xBF{1}{1}24\r\n{24}{48}a\r\n{480}{500}b\r\n"), Fps(Rate{24, 1}, kPal, "25", Frames(0, 100)),
       Bytes("\xEF\xBB\xBF{1}{1}24\r\n{25}{50}a\r\n{480}{500}b\r\n"), std::nullopt, 0,
       kLeftAt24},
      {"ASelectionOfEveryLineRewritesIt",
       Bytes("{1}{1}24\r\n{24}{48}a\r\n"), Fps(Rate{24, 1}, kPal, "25", Lines(1, 2)),
       Bytes("{1}{1}25\r\n{25}{50}a\r\n"), std::nullopt, 0, ""},
  };
  // The rows share kLeftAt24, the note given whenever a selection leaves the frame-rate line at
  // its old rate.
  for (const Case& c : cases) Run(c);
}

TEST_F(RetimeFiles, SyncLandsBothAnchorsExactly) {
  // new = 2f + 800: fps alone would not give it.
  const char* const kScaleTwo =
      "scale 2/1, near the frame rates 24 to 48 and an offset of 800 frames: fps 24 48, then shift 800, converts "
      "exactly";
  const std::string original = Bytes("{1}{1}25\r\n{100}{150}a\r\n{200}{250}b\r\n{300}{301}c\r\n{0}{7}d\r\n");
  // In OneRoundingHalvesUp the scale is 2/4 = 1/2, so end 5 is 2.5, written 3, and end 9 is 4.5,
  // written 5; in FarFromEveryPairOfRates, 0 to 0 and 3 to 7 give 7/3, so end 5 is 11.67, written
  // 12.
  const Case cases[] = {
      {"ScaleTwo", original, Sync({2, 1000}, {4, 1400}),
       Bytes("{1}{1}25\r\n{1000}{1100}a\r\n{1200}{1300}b\r\n{1400}{1402}c\r\n{800}{814}d\r\n"),
       std::nullopt, 0, kScaleTwo},
      {"AnchorsInEitherOrder", original, Sync({4, 1400}, {2, 1000}),
       Bytes("{1}{1}25\r\n{1000}{1100}a\r\n{1200}{1300}b\r\n{1400}{1402}c\r\n{800}{814}d\r\n"), std::nullopt, 0,
       kScaleTwo},
      {"OneRoundingHalvesUp", Bytes("{0}{1}a\r\n{3}{5}b\r\n{4}{9}c\r\n"), Sync({1, 0}, {3, 2}),
       Bytes("{0}{1}a\r\n{2}{3}b\r\n{2}{5}c\r\n"), std::nullopt, 0,
       "scale 1/2, near the frame rates 48 to 24: fps 48 24 converts exactly"},
      {"TheFrameRateLineStatesTheFromRate", Bytes("{1}{1}24\r\n{100}{150}a\r\n{300}{301}c\r\n"),
       Sync({2, 200}, {3, 600}), Bytes("{1}{1}24\r\n{200}{300}a\r\n{600}{602}c\r\n"), std::nullopt, 0,
       "scale 2/1, near the frame rates 24 to 48: fps 24 48 converts exactly\r\nthe frame-rate line still states 24"},
      {"FarFromEveryPairOfRates", Bytes("{0}{1}a\r\n{3}{5}b\r\n"), Sync({1, 0}, {2, 7}),
       Bytes("{0}{2}a\r\n{7}{12}b\r\n"), std::nullopt, 0, "scale 7/3"},
      {"NearAPairOfRatesItSuggestsFps", Bytes("{0}{1}a\r\n{24000}{24001}b\r\n"), Sync({1, 0}, {2, 25000}),
       Bytes("{0}{1}a\r\n{25000}{25001}b\r\n"), std::nullopt, 0,
       "scale 25/24, near the frame rates 24 to 25: fps 24 25 converts exactly"},
      {"TheAnchorsNeedNotBeSelected", original, Sync({2, 1000}, {4, 1400}, Lines(3, 3)),
       Bytes("{1}{1}25\r\n{100}{150}a\r\n{1200}{1300}b\r\n{300}{301}c\r\n{0}{7}d\r\n"), std::nullopt, 0,
       std::string("3 lines not selected, written unchanged\r\n") + kScaleTwo},
  };
  for (const Case& c : cases) Run(c);
}

// A frame outside 0 to 2147483647 refuses the whole run and names the first line that would pass
// the bound.
TEST_F(RetimeFiles, OutOfRangeRefusesTheWholeRun) {
  const std::string original = Bytes("{100}{200}a\r\nbad\r\n{10}{20}b\r\n{5}{60}c\r\n");
  ExpectRefused("ShiftBelowZero", original, Shift(-40), "line 3 would start at frame -30");
  ExpectRefused("ShiftEndAboveTheTop", Bytes("{1}{2147483000}a\r\n"), Shift(1000),
                "line 1 would end at frame 2147484000");
  // 2147483647 at rate 1 becomes 2147483647 x 1000 at rate 1000, far above the top.
  ExpectRefused("FpsAboveTheTop", Bytes("{1}{1}1\r\n{2147483647}{2147483647}a\r\n"),
                Fps(std::nullopt, Rate{1000, 1}, "1000"), "line 2 would start at frame 2147483647000");
  ExpectRefused("SyncBelowZero", original, Sync({1, 1000}, {3, 10}), "line 4 would start at frame -45");
}

TEST_F(RetimeFiles, SyncRefusals) {
  const std::string original = Bytes("\xEF\xBB\xBF{1}{1}25\r\n{100}{150}a\r\nbad\r\n{}{5}b\r\n{100}{200}c\r\n{10}{20\r\n");
  struct {
    const char* name;
    Anchor a, b;
    const char* reason;
  } const cases[] = {
      {"SameLine", {2, 5}, {2, 9}, "the two anchors name the same line"},
      {"PastTheEnd", {2, 5}, {9, 9}, "the file has 6 lines, so it has no line 9"},
      {"TheRateLine", {1, 5}, {2, 9}, "line 1 is the frame-rate line"},
      {"Malformed", {2, 5}, {3, 9}, "line 3 is malformed"},
      {"EmptyStart", {4, 5}, {2, 9}, "line 4 has no start frame that can be read"},
      {"NoClosingBrace", {2, 5}, {6, 9}, "line 6 has no start frame that can be read"},
      {"SameStart", {2, 5}, {5, 9}, "lines 2 and 5 both start at frame 100"},
  };
  // Each anchor rule is checked on the same original, so only the anchors differ between rows.
  for (const auto& c : cases) ExpectRefused(c.name, original, Sync(c.a, c.b), c.reason);
  // The line that starts later must also land later; equal landing frames are refused too, as "not
  // later" says.
  ExpectRefused("Crossed", Bytes("{10}{20}a\r\n{30}{40}b\r\n"), Sync({1, 500}, {2, 400}),
                "line 2 starts later than line 1, but frame 400 is not later than 500");
  // Without a FROM-RATE, fps needs a frame-rate line, and an empty file has none either.
  ExpectRefused("NoRateLine", Bytes("{10}{20}a\r\n"), Fps(std::nullopt, kPal, "25"), "the file has no frame-rate line");
  ExpectRefused("NoRateLineInAnEmptyFile", "", Fps(std::nullopt, kPal, "25"), "the file has no frame-rate line");
  // The rate text has the rate-line shape, but in lowest terms its numerator is above 2147483647,
  // so it cannot be held as a Rate.
  ExpectRefused("ARateLineWhoseRateCannotBeUsed", Bytes("{1}{1}23.976023976\r\n{10}{20}a\r\n"),
                Fps(std::nullopt, kPal, "25"),
                "the frame-rate line's rate 23.976023976 has a term above 2147483647 in lowest terms, "
                "2997002997/125000000");
  ExpectRefused("AnAnchorOnARateLineOfTooManyDigits", Bytes("{1}{1}25.0000000000\r\n{10}{20}a\r\n"),
                Sync({1, 5}, {2, 9}), "line 1 is the frame-rate line");
}

// At 25 fps, -2.5 s is -62.5 frames, written -62, which is -2.480 s, and the note tells both; 250
// - 62 gives 188.
TEST_F(RetimeFiles, TimesBecomeFramesAtTheFileRate) {
  const std::string rated = Bytes("{1}{1}25\r\n{250}{300}a\r\n{1000}{1100}b\r\n");
  const std::string unrated = Bytes("{250}{300}a\r\n{1000}{1100}b\r\n");
  // In FpsServesAFileWithoutOne, 1 s at 24000/1001 is 23.976 frames, written 24, which is 1.001 s.
  const Case cases[] = {
      {"OffsetNotAWholeNumberOfFramesTellsTheTimeItBecame", rated, ShiftBy("-2.5s"),
       Bytes("{1}{1}25\r\n{188}{238}a\r\n{938}{1038}b\r\n"), std::nullopt, 0, "-2.5s is -62 frames at 25 fps, -2.480 s"},
      {"OffsetAsAClock", rated, ShiftBy("+0:00:01.000"), Bytes("{1}{1}25\r\n{275}{325}a\r\n{1025}{1125}b\r\n"),
       std::nullopt, 0, "+0:00:01.000 is 25 frames at 25 fps"},
      {"TheFrameRateLineWinsOverFps", rated, ShiftBy("1s", AtFps({50, 1})),
       Bytes("{1}{1}25\r\n{275}{325}a\r\n{1025}{1125}b\r\n"), std::nullopt, 0, "1s is 25 frames at 25 fps"},
      {"FpsServesAFileWithoutOne", unrated, ShiftBy("+1s", AtFps({24000, 1001})),
       Bytes("{274}{324}a\r\n{1024}{1124}b\r\n"), std::nullopt, 0, "+1s is 24 frames at 24000/1001 fps, +1.001 s"},
      {"FpsServesAFileWhoseRateCannotBeUsed", Bytes("{1}{1}23.976023976\r\n{250}{300}a\r\n"),
       ShiftBy("1s", AtFps({25, 1})), Bytes("{1}{1}23.976023976\r\n{275}{325}a\r\n"), std::nullopt, 0,
       "1s is 25 frames at 25 fps"},
      {"TimesSelectByStartFrame", rated, Shift(10, Times("10s", "")),
       Bytes("{1}{1}25\r\n{260}{310}a\r\n{1010}{1110}b\r\n"), std::nullopt, 0, "10s is frame 250 at 25 fps"},
      // 10.02 s is 250.5 frames, which rounds up past the first line.
      {"TimesRoundedAsEveryTimeIs", rated, Shift(10, Times("10.02s", "0:00:40")),
       Bytes("{1}{1}25\r\n{250}{300}a\r\n{1010}{1110}b\r\n"), std::nullopt, 0,
       "1 lines not selected, written unchanged\r\n10.02s is frame 251 at 25 fps, 10.040 s\r\n"
       "0:00:40 is frame 1000 at 25 fps"},
      {"TimesAndFramesMustBothHold", rated, Shift(10, [] {
         RetimeOptions options = Times("", "40s");
         options.selection.frames = NumberRange{300, 2000};
         return options;
       }()),
       Bytes("{1}{1}25\r\n{250}{300}a\r\n{1010}{1110}b\r\n"), std::nullopt, 0,
       "1 lines not selected, written unchanged\r\n40s is frame 1000 at 25 fps"},
      // fps reads a time at FROM-RATE, the rate the file's frames are at.
      {"FpsTakesTimesAtFromRate", rated, Fps(Rate{50, 1}, kPal, "25", Times("0:00:20", "")),
       Bytes("{1}{1}25\r\n{250}{300}a\r\n{500}{550}b\r\n"), std::nullopt, 0,
       "1 lines not selected, written unchanged\r\n0:00:20 is frame 1000 at 50 fps\r\n"
       "the frame-rate line still states 25: lines outside the selection stay at that rate"},
      {"SyncAnchorsAsTimes", rated, Sync(AtTime(2, "0:00:09.2"), {3, 1440}),
       Bytes("{1}{1}25\r\n{230}{311}a\r\n{1440}{1601}b\r\n"), std::nullopt, 0,
       "0:00:09.2 is frame 230 at 25 fps\r\nscale 121/75"},
  };
  // In SyncAnchorsAsTimes, 250 goes to 230 and 1000 to 1440, so the scale is 1210/750 = 121/75;
  // end 300 gives 310.67, written 311.
  for (const Case& c : cases) Run(c);
  // Every use of a time needs a rate, whether as offset, selection bound or anchor, and each is
  // refused the same way without one.
  ExpectRefused("NoRateForAnOffset", unrated, ShiftBy("1s"), "the file has no frame-rate line: give its rate with --fps");
  ExpectRefused("NoRateInAnEmptyFile", "", ShiftBy("1s"), "the file has no frame-rate line: give its rate with --fps");
  ExpectRefused("NoRateForTimes", unrated, Shift(5, Times("1s", "")),
                "the file has no frame-rate line: give its rate with --fps");
  ExpectRefused("NoRateForAnAnchor", unrated, Sync(AtTime(1, "1s"), {2, 900}),
                "the file has no frame-rate line: give its rate with --fps");
  // A frame-rate line whose rate cannot be used is named, unless --fps gives the rate.
  const std::string unusable = Bytes("{1}{1}23.976023976\r\n{10}{20}a\r\n{30}{40}b\r\n");
  const char* unusable_reason =
      "the frame-rate line's rate 23.976023976 has a term above 2147483647 in lowest terms, 2997002997/125000000";
  // When no --fps is given, the unusable rate line is named rather than treated as absent.
  ExpectRefused("UnusableRateForAnOffset", unusable, ShiftBy("1s"), unusable_reason);
  ExpectRefused("UnusableRateForTimes", unusable, Shift(5, Times("1s", "")), unusable_reason);
  ExpectRefused("UnusableRateForAnAnchor", unusable, Sync(AtTime(2, "1s"), {3, 900}), unusable_reason);
  // 0.019 s is 0.475 frames at 25 fps, which rounds to 0, so the shift would change nothing and is
  // refused.
  ExpectRefused("ZeroFrames", rated, ShiftBy("0.019s"), "0.019s is 0 frames at 25 fps, so nothing would move");
  // 999999 hours is 3599996400 s, x 25 = 89999910000 frames, above the top before any line is
  // checked.
  ExpectRefused("AnchorBeyondTheTopFrame", rated, Sync({2, 100}, AtTime(3, "999999:00:00")),
                "999999:00:00 is frame 89999910000 at 25 fps, above 2147483647");
  ExpectRefused("OffsetFarOutOfRange", rated, ShiftBy("-999999:00:00"),
                "line 2 would start at frame -89999909750");
}

// The mark stays in front of the kept "bad" line, and the kept lines still appear in the report
// and the error count.
TEST_F(RetimeFiles, KeepMalformedWritesThemInTheirPlaces) {
  const std::string original = Bytes("\xEF\xBB\xBF" "bad\r\n{10}{20}a\r\n\r\n{30}{40}b\r\n");
  const std::string report = Bytes("Line 1: bad\r\nLine 3: \r\n");
  const Case cases[] = {
      {"Shift", original, Shift(5, KeepMalformed()),
       Bytes("\xEF\xBB\xBF" "bad\r\n{15}{25}a\r\n\r\n{35}{45}b\r\n"), report, 2,
       "2 malformed lines written unchanged in their places"},
      {"Fps", Bytes("{1}{1}25\r\nx\r\n{25}{50}a\r\n"), Fps(std::nullopt, Rate{50, 1}, "50", KeepMalformed()),
       Bytes("{1}{1}50\r\nx\r\n{50}{100}a\r\n"), Bytes("Line 2: x\r\n"), 1,
       "1 malformed lines written unchanged in their places"},
      {"Sync", original, Sync({2, 100}, {4, 120}, KeepMalformed()),
       Bytes("\xEF\xBB\xBF" "bad\r\n{100}{110}a\r\n\r\n{120}{130}b\r\n"), report, 2,
       "2 malformed lines written unchanged in their places\r\nscale 1/1"},
  };
  for (const Case& c : cases) Run(c);
}

// Every later reading takes a first line of the shape {1}{1}R or {0}{0}R for
// the frame-rate line, so no run writes a subtitle line there in that shape.
TEST_F(RetimeFiles, NoRunGivesASubtitleLineTheShapeOfTheFrameRateLine) {
  // Appended to every refusal reason below, so each row states only the line and its new text.
  const char* const becomes = ", which every command then reads as the frame-rate line";
  // Calls SaveRetimed with one step and default checks, so the same refusal is checked below the
  // command layer too.
  auto save = [](TimingStep step) {
    return [step](const std::string& o, const std::string& n) {
      std::vector<TimingStep> steps{step};
      return SaveRetimed(o, n, std::move(steps), SaveChecks{});
    };
  };
  TimingStep back;
  // A plain offset of -100, the same mapping as Shift(-100).
  back.mapping = FrameMapping::Offset(-100);
  const struct {
    const char* name;
    std::string original;
    Command command;
    std::string reason;
  } refused[] = {
      {"Shift", Bytes("{101}{101}30\r\n{200}{250}Hello\r\n"), Shift(-100), "line 1 would become {1}{1}30"},
      {"ClampToZero", Bytes("{50}{75}1984\r\n{200}{250}Hello\r\n"), Clamped(-100), "line 1 would become {0}{0}1984"},
      {"ShiftByTime", Bytes("{101}{101}24000/1001\r\n"), ShiftBy("-4s", AtFps(kPal)),
       "line 1 would become {1}{1}24000/1001"},
      {"BlanksAfterTheRate", Bytes("\xEF\xBB\xBF{101}{101}29.97 \t\r\n"), Shift(-100),
       "line 1 would become {1}{1}29.97 \t"},
      {"ARateThatCannotBeUsedHasTheShapeToo", Bytes("{5}{5}0\r\n"), Clamped(-10), "line 1 would become {0}{0}0"},
      {"Fps", Bytes("{2}{2}30\r\n{100}{150}a\r\n"), Fps(Rate{50, 1}, kPal, "25"), "line 1 would become {1}{1}30"},
      {"Sync", Bytes("{101}{101}30\r\n{200}{250}Hello\r\n"), Sync({1, 1}, {2, 100}), "line 1 would become {1}{1}30"},
      {"TheWindowsSave", Bytes("{101}{101}30\r\n"), save(back), "line 1 would become {1}{1}30"},
      // Left out, the malformed lines make a later line the first; one left
      // as it stood comes first too.
      {"AfterMalformedLinesLeftOut", Bytes("bad\r\n\r\n{1}{1}30\r\n{200}{250}Hello\r\n"), Shift(10, Lines(4, 4)),
       "line 3 would become the new file's line 1 as {1}{1}30 (the malformed lines before it are left out)"},
      {"ALongLineIsCut", "{101}{101}" + std::string(50, '7') + "\r\n", Shift(-100),
       "line 1 would become {1}{1}" + std::string(34, '7') + "..."},
  };
  // In ClampToZero, 50 and 75 minus 100 both clamp to 0, giving {0}{0}1984; in ALongLineIsCut, the
  // reason shows 34 of the 50 digits, then "...".
  for (const auto& c : refused) ExpectRefused(c.name, c.original, c.command, c.reason + becomes);

  // Each row misses the shape by one part: the text is not a rate, the frames differ, the frame is
  // 2, the line is not first, or a kept malformed line comes first.
  const Case written[] = {
      {"TextThatIsNoRate", Bytes("{101}{101}Hello\r\n"), Shift(-100), Bytes("{1}{1}Hello\r\n"), std::nullopt, 0, ""},
      {"TwoFrames", Bytes("{101}{102}30\r\n"), Shift(-100), Bytes("{1}{2}30\r\n"), std::nullopt, 0, ""},
      {"FrameTwo", Bytes("{102}{102}30\r\n"), Shift(-100), Bytes("{2}{2}30\r\n"), std::nullopt, 0, ""},
      {"NotTheFirstLine", Bytes("{50}{60}a\r\n{101}{101}30\r\n"), Shift(-50),
       Bytes("{0}{10}a\r\n{51}{51}30\r\n"), std::nullopt, 0, ""},
      {"TheMalformedLineKeptBeforeIt", Bytes("bad\r\n{1}{1}30\r\n"), Shift(10, KeepMalformed(Lines(3, 3))),
       Bytes("bad\r\n{1}{1}30\r\n"), Bytes("Line 1: bad\r\n"), 1,
       "1 lines not selected, written unchanged\r\n1 malformed lines written unchanged in their places"},
  };
  for (const Case& c : written) Run(c);
}

// Empty paths and a zero offset give their own Refusal values, while file failures come back as
// exceptions.
TEST_F(RetimeFiles, RefusalsOfGenerateAndItsFailures) {
  const std::string original = dir_.Write("film.sub", "{1}{2}x\r\n");
  // The empty original path is checked before the file is opened.
  EXPECT_EQ(ShiftFrames("", dir_.Path("new.sub"), 5, {}).refusal, Refusal::EmptyOriginalPath);
  EXPECT_EQ(ConvertFrameRate(original, "", kPal, kPal, "25", {}).refusal, Refusal::EmptyNewPath);
  EXPECT_EQ(SyncFrames(original, "", {1, 1}, {2, 2}, {}).refusal, Refusal::EmptyNewPath);
  EXPECT_EQ(ShiftFrames(original, dir_.Path("new.sub"), 0, {}).refusal, Refusal::ZeroOffset);
  // A missing original throws before any new file is made.
  EXPECT_THROW_MSG(ShiftFrames(dir_.Path("missing.sub"), dir_.Path("new.sub"), 5, {}), EInOutError,
                   "File not found");
  // The original is still open and locked while the new file is saved, the second reading of sync too.
  EXPECT_THROW_MSG(ShiftFrames(original, original, 5, {}), EFCreateError, "Cannot create file " + original);
  const std::string two = dir_.Write("two.sub", "{1}{2}x\r\n{3}{4}y\r\n");
  // Sync reads the original twice, and the second reading still holds the file when the save
  // begins.
  EXPECT_THROW_MSG(SyncFrames(two, two, {1, 10}, {2, 30}, {}), EFCreateError, "Cannot create file " + two);
  // After both failed saves, both originals keep their bytes and no new.sub is left behind.
  EXPECT_EQ(dir_.Read("film.sub"), "{1}{2}x\r\n");
  EXPECT_EQ(dir_.Read("two.sub"), "{1}{2}x\r\n{3}{4}y\r\n");
  EXPECT_FALSE(dir_.Exists("new.sub"));
}

}  // namespace
}  // namespace krel
