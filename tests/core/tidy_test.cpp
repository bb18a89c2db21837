// tidy: each rule at its edges on one line and its neighbour, then whole
// files: the lines that wait between two subtitle lines, the mark, the
// frame-rate line, malformed lines, times, the changes listed and refusals.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "bytes.h"
#include "krel/tidy.h"
#include "temp_dir.h"

namespace krel {
namespace {

using test::Bytes;

struct EndCase {
  const char* name;
  std::int64_t start, end;
  std::optional<std::int64_t> next;
  TidyRules rules;
  std::int64_t want_end;
  std::optional<TidyRule> rule;
  bool short_ = false, close = false, kept = false, left = false, backwards = false, top = false;
};

TidyRules Gap(std::int64_t gap, bool keep = false) { return {gap, std::nullopt, std::nullopt, keep}; }
TidyRules Durations(std::optional<std::int64_t> min, std::optional<std::int64_t> max, std::int64_t gap = 0) {
  return {gap, min, max, false};
}

const EndCase kEnds[] = {
    {"NoNextNoRules", 10, 20, std::nullopt, Gap(0), 20, std::nullopt},
    {"TouchingIsNoOverlap", 10, 20, 20, Gap(0), 20, std::nullopt},
    {"OneFrameOverlapCut", 10, 21, 20, Gap(0), 20, TidyRule::Overlap},
    {"OverlapCutToTheGap", 10, 30, 20, Gap(2), 18, TidyRule::Overlap},
    {"GapExactlyKept", 10, 18, 20, Gap(2), 18, std::nullopt},
    {"GapOneFrameShort", 10, 19, 20, Gap(2), 18, TidyRule::Gap},
    // The cut stops one frame after the start: the gap cannot be had.
    {"GapLeavesOneFrame", 10, 15, 12, Gap(5), 11, TidyRule::Overlap, false, true},
    {"AlreadyOneFrameLong", 10, 11, 12, Gap(5), 11, std::nullopt, false, true},
    {"OverlapsKept", 10, 30, 20, Gap(2, true), 30, std::nullopt, false, false, true},
    {"KeepStillKeepsTheGap", 10, 19, 20, Gap(2, true), 18, TidyRule::Gap},
    {"SameStartNoCutHelps", 10, 30, 10, Gap(0), 30, std::nullopt, false, false, false, true},
    {"OutOfOrderNextNoCut", 10, 30, 5, Gap(0), 30, std::nullopt, false, false, false, true},
    {"BackwardsLeftAlone", 30, 10, 20, Durations(50, 100), 10, std::nullopt, false, false, false, false, true},
    {"MaxDurationExactlyKept", 10, 110, std::nullopt, Durations(std::nullopt, 100), 110, std::nullopt},
    {"MaxDurationCut", 10, 111, std::nullopt, Durations(std::nullopt, 100), 110, TidyRule::MaxDuration},
    // Cut for the maximum, then further for the next line: the overlap set the end.
    {"MaxThenOverlap", 10, 500, 60, Durations(std::nullopt, 100), 60, TidyRule::Overlap},
    {"MaxThenNoLongerOverlapping", 10, 500, 200, Durations(std::nullopt, 100), 110, TidyRule::MaxDuration},
    {"MinDurationExactlyKept", 10, 35, std::nullopt, Durations(25, std::nullopt), 35, std::nullopt},
    {"MinDurationLengthens", 10, 20, std::nullopt, Durations(25, std::nullopt), 35, TidyRule::MinDuration},
    {"MinDurationUpToTheGap", 10, 20, 32, Durations(25, std::nullopt, 2), 30, TidyRule::MinDuration, true},
    {"MinDurationNoRoomAtAll", 10, 20, 22, Durations(25, std::nullopt, 2), 20, std::nullopt, true},
    {"MinDurationAfterAnOverlapCut", 10, 40, 25, Durations(25, std::nullopt), 25, TidyRule::Overlap, true},
    {"MinDurationNotIntoAKeptOverlap", 10, 20, 15, TidyRules{0, 25, std::nullopt, true}, 20, std::nullopt, true,
     false, true},
    // The last line: no next line starts too soon, the top frame stops it.
    {"MinDurationAtTheTopFrame", 2147483640, 2147483641, std::nullopt, Durations(25, std::nullopt), 2147483647,
     TidyRule::MinDuration, true, false, false, false, false, true},
    {"MinDurationAtTheTopFrameBeforeANextLine", 2147483640, 2147483641, 2147483647, Durations(25, std::nullopt),
     2147483647, TidyRule::MinDuration, true},
};

class TidyEnds : public testing::TestWithParam<EndCase> {};

TEST_P(TidyEnds, OnlyTheEndMoves) {
  const EndCase& c = GetParam();
  const TidiedEnd got = TidyEnd(c.start, c.end, c.next, c.rules);
  EXPECT_EQ(got.end, c.want_end);
  EXPECT_EQ(got.rule, c.rule);
  EXPECT_EQ(got.still_short, c.short_);
  EXPECT_EQ(got.still_close, c.close);
  EXPECT_EQ(got.overlap_kept, c.kept);
  EXPECT_EQ(got.overlap_left, c.left);
  EXPECT_EQ(got.backwards, c.backwards);
  EXPECT_EQ(got.at_top, c.top);
}

INSTANTIATE_TEST_SUITE_P(Rules, TidyEnds, testing::ValuesIn(kEnds),
                         [](const testing::TestParamInfo<EndCase>& row) { return std::string(row.param.name); });

class TidyFiles : public testing::Test {
 protected:
  TidyResult Run(const std::string& original, const TidyRequest& request) {
    dir_.Clear();
    return Tidy(dir_.Write("film.sub", original), dir_.Path("new.sub"), request);
  }
  std::string Generated(const std::string& notes) const { return dir_.Path("new.sub") + " generated\r\n" + notes; }
  test::TempDir dir_;
};

FrameLength Frames(std::int64_t n) { return {n, std::nullopt}; }
FrameLength Time(const char* text) { return {0, ParseTypedTime(text, false)}; }

TEST_F(TidyFiles, LinesBetweenTwoSubtitlesWaitAndKeepTheirPlaces) {
  TidyRequest request;
  request.min_gap = 2;
  request.keep_malformed = true;
  request.list_changes = true;
  // Line 3 has no start to be a neighbour; line 4 is malformed; line 5's end
  // cannot be read, but its start is line 2's neighbour.
  const TidyResult result = Run(Bytes("\xEF\xBB\xBF{1}{1}25\r\n{0100}{210}a\r\n{}{5}x\r\nbad\r\n{200}{}y\r\n"
                                      "{300}{0400}b\r\n{399}{500}c\r\n"),
                                request);
  ASSERT_FALSE(result.outcome.refused()) << result.outcome.reason;
  // Only an end that moves is written anew; the start keeps its leading zero.
  EXPECT_EQ(dir_.Read("new.sub"), Bytes("\xEF\xBB\xBF{1}{1}25\r\n{0100}{198}a\r\n{}{5}x\r\nbad\r\n{200}{}y\r\n"
                                        "{300}{397}b\r\n{399}{500}c\r\n"));
  EXPECT_EQ(dir_.Read("krel_err.txt"), "Line 4: bad\r\n");
  ASSERT_EQ(result.changes.size(), 2u);
  EXPECT_EQ(result.changes[0].line, 2);
  EXPECT_EQ(result.changes[0].new_end, 198);
  EXPECT_EQ(result.changes[1].line, 6);
  EXPECT_EQ(result.changes[1].rule, TidyRule::Overlap);
  EXPECT_NE(result.outcome.message.find("\r\n2 lines hold a frame number that cannot be adjusted, written unchanged"
                                        "\r\n1 malformed lines written unchanged in their places"
                                        "\r\n2 ends moved earlier for an overlap"),
            std::string::npos)
      << result.outcome.message;
}

TEST_F(TidyFiles, DurationsAsTimesAtTheFileRate) {
  TidyRequest request;
  request.min_duration = Time("1.5s");
  request.max_duration = Frames(100);
  const std::string file = Bytes("{10}{20}a\r\n{100}{300}b\r\n");
  EXPECT_EQ(Run(file, request).outcome.reason, "the file has no frame-rate line: give its rate with --fps");
  EXPECT_FALSE(dir_.Exists("new.sub"));
  request.fps = Rate{24000, 1001};
  const TidyResult result = Run(file, request);
  EXPECT_EQ(dir_.Read("new.sub"), Bytes("{10}{46}a\r\n{100}{200}b\r\n"));
  EXPECT_EQ(result.outcome.message,
            Generated("1 end moved earlier for a maximum duration of 100 frames\r\n"
                      "1 end moved later for a minimum duration of 36 frames\r\n"
                      "1.5s is 36 frames at 24000/1001 fps, 1.502 s"));
  EXPECT_EQ(result.rules.min_duration, 36);
}

// The frame-rate line's rate that cannot be used is named; --fps serves instead.
TEST_F(TidyFiles, ARateLineWhoseRateCannotBeUsed) {
  TidyRequest request;
  request.min_duration = Time("1s");
  const std::string file = Bytes("{1}{1}23.976023976\r\n{10}{20}a\r\n");
  EXPECT_EQ(Run(file, request).outcome.reason,
            "the frame-rate line's rate 23.976023976 has a term above 2147483647 in lowest terms, "
            "2997002997/125000000");
  request.fps = Rate{25, 1};
  EXPECT_EQ(Run(file, request).outcome.message,
            Generated("1 end moved later for a minimum duration of 25 frames\r\n1s is 25 frames at 25 fps"));
  EXPECT_EQ(dir_.Read("new.sub"), Bytes("{1}{1}23.976023976\r\n{10}{35}a\r\n"));
}

// A Ctrl-Z that ends the input is told after the other notes, as the timing commands tell it.
TEST_F(TidyFiles, ACtrlZThatEndsTheInputIsTold) {
  const std::string file = "{10}{20}" + std::string(120, 'a') + "\x1A{30}{40}b\r\n";
  TidyRequest request;
  request.max_duration = Frames(5);
  const TidyResult result = Run(file, request);
  EXPECT_EQ(dir_.Read("new.sub"), "{10}{15}" + std::string(120, 'a') + "\r\n");
  EXPECT_EQ(result.outcome.message,
            Generated("1 end moved earlier for a maximum duration of 5 frames\r\n"
                      "the input ends at a Ctrl-Z at byte 128; 11 bytes after it are not read"));
}

TEST_F(TidyFiles, Refusals) {
  TidyRequest crossed;
  crossed.min_duration = Frames(50);
  crossed.max_duration = Time("1s");
  EXPECT_EQ(Run(Bytes("{1}{1}25\r\n{1}{2}a\r\n"), crossed).outcome.reason,
            "the minimum duration of 50 frames is above the maximum of 25 frames");
  TidyRequest zero;
  zero.max_duration = Time("0.01s");
  EXPECT_EQ(Run(Bytes("{1}{1}25\r\n"), zero).outcome.reason,
            "a maximum duration of 0 frames would leave no line on screen");
  EXPECT_FALSE(dir_.Exists("new.sub"));
  EXPECT_EQ(Tidy("", dir_.Path("new.sub"), {}).outcome.refusal, Refusal::EmptyOriginalPath);
}

// A minimum that the last line cannot have is told by its own reason: no
// next line starts too soon, the top frame stops it.
TEST_F(TidyFiles, TheLastLineShortAtTheTopFrame) {
  TidyRequest request;
  request.min_duration = Frames(100);
  const TidyResult result =
      Run(Bytes("{1}{1}25\r\n{100}{110}a\r\n{150}{160}b\r\n{2147483600}{2147483640}c\r\n"), request);
  EXPECT_EQ(dir_.Read("new.sub"), Bytes("{1}{1}25\r\n{100}{150}a\r\n{150}{250}b\r\n{2147483600}{2147483647}c\r\n"));
  EXPECT_EQ(result.outcome.message,
            Generated("3 ends moved later for a minimum duration of 100 frames\r\n"
                      "1 line stays shorter than 100 frames: the next line starts too soon\r\n"
                      "1 line stays shorter than 100 frames: it would end past frame 2147483647"));
  EXPECT_EQ(result.counts.still_short, 1);
  EXPECT_EQ(result.counts.short_at_top, 1);
}

// Tidy never moves an end to make a line start and end at one frame, but a
// line left as it stood comes first when the malformed lines before it are
// left out: in the shape of a frame-rate line it is refused.
TEST_F(TidyFiles, NoSubtitleLineComesFirstInTheShapeOfTheFrameRateLine) {
  const std::string file = Bytes("bad\r\n{1}{1}30\r\n{200}{250}Hello\r\n");
  const TidyResult refused = Run(file, {});
  EXPECT_EQ(refused.outcome.reason,
            "line 2 would become the new file's line 1 as {1}{1}30 (the malformed lines before it are left out), "
            "which every command then reads as the frame-rate line");
  EXPECT_FALSE(dir_.Exists("new.sub"));
  EXPECT_FALSE(dir_.Exists("krel_err.txt"));
  // Its end moved, or the malformed line kept before it, it is no frame-rate line.
  TidyRequest longer;
  longer.min_duration = Frames(5);
  ASSERT_FALSE(Run(file, longer).outcome.refused());
  EXPECT_EQ(dir_.Read("new.sub"), Bytes("{1}{6}30\r\n{200}{250}Hello\r\n"));
  TidyRequest keep;
  keep.keep_malformed = true;
  ASSERT_FALSE(Run(file, keep).outcome.refused());
  EXPECT_EQ(dir_.Read("new.sub"), file);
}

TEST_F(TidyFiles, NothingToTidyWritesTheFileAsItWas) {
  const std::string file = Bytes("{1}{1}25\r\n{10}{20}a\r\n{20}{30}b\r\n");
  const TidyResult result = Run(file, {});
  EXPECT_EQ(dir_.Read("new.sub"), file);
  EXPECT_EQ(result.outcome.message, dir_.Path("new.sub") + " generated");
  EXPECT_TRUE(result.changes.empty());
}

}  // namespace
}  // namespace krel
