// align on real files: a reference in each format read from disk, the new
// file byte for byte, the frame-rate line and malformed lines kept as shift
// keeps them, and the refusals that write nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "krel/align.h"
#include "krel/frame_mapping.h"
#include "krel/messages.h"
#include "krel/subtitle_cues.h"
#include "temp_dir.h"

namespace krel {
namespace {

constexpr Rate kPal{25, 1};

// A small film at 25 fps: 80 lines of 1 to 3.6 s with gaps of 0.4 to 4.8 s.
struct Line {
  std::int64_t start, end;  // frames
};
std::vector<Line> Film() {
  std::vector<Line> lines;
  std::int64_t at = 250;
  for (std::int64_t i = 0; i < 80; ++i) {
    const std::int64_t length = 25 + (i * 37) % 65, gap = 10 + (i * 53) % 110;
    lines.push_back({at, at + length});
    at += length + gap;
  }
  return lines;
}

std::string FrameFile(const std::vector<Line>& lines, std::int64_t offset, const char* head = "{1}{1}25\r\n") {
  std::string text = head;
  for (std::size_t i = 0; i < lines.size(); ++i)
    text += "{" + std::to_string(lines[i].start + offset) + "}{" + std::to_string(lines[i].end + offset) +
            "}Line " + std::to_string(i) + "|second row\r\n";
  return text;
}

std::string Clock(std::int64_t frame, Rate rate, std::int64_t per_second, char comma) {
  // long long, not std::int64_t: long is 32 bits on Windows.
  const auto ticks = static_cast<long long>(RoundHalfUp(WideInt{frame} * rate.den * per_second, rate.num));
  char text[40];
  if (per_second == 100)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%02lld", ticks / 360000, ticks / 6000 % 60, ticks / 100 % 60,
                  ticks % 100);
  else
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld%c%03lld", ticks / 3600000, ticks / 60000 % 60,
                  ticks / 1000 % 60, comma, ticks % 1000);
  return text;
}

// The film as a reference of another kind, every fifth line missing.
std::string Reference(SubtitleKind kind, const std::vector<Line>& lines) {
  std::string text = kind == SubtitleKind::WebVTT ? "WEBVTT\n\n"
                     : kind == SubtitleKind::Ass
                         ? "[Script Info]\nScriptType: v4.00+\n\n[Events]\n"
                           "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
                         : "";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i % 5 == 4) continue;
    const Line& l = lines[i];
    switch (kind) {
      case SubtitleKind::SubRip:
        text += std::to_string(i + 1) + "\n" + Clock(l.start, kPal, 1000, ',') + " --> " +
                Clock(l.end, kPal, 1000, ',') + "\nAutre langue\n\n";
        break;
      case SubtitleKind::WebVTT:
        text += Clock(l.start, kPal, 1000, '.') + " --> " + Clock(l.end, kPal, 1000, '.') + "\n<i>Andere</i>\n\n";
        break;
      case SubtitleKind::Ass:
        text += "Dialogue: 0," + Clock(l.start, kPal, 100, '.') + "," + Clock(l.end, kPal, 100, '.') +
                ",Default,,0,0,0,,Otra\n";
        break;
      case SubtitleKind::FrameBased: {
        // At 23.976 fps, with its own frame-rate line.
        const Rate film{24000, 1001};
        auto at = [&](std::int64_t f) { return std::to_string(static_cast<std::int64_t>(RoundHalfUp(WideInt{f} * 24000, 25 * 1001))); };
        if (text.empty()) text = "{1}{1}23.976\r\n";
        text += "{" + at(l.start) + "}{" + at(l.end) + "}Andere\r\n";
        (void)film;
        break;
      }
    }
  }
  return text;
}

AlignRequest Request() {
  AlignRequest request;
  request.ratios = CommonRateRatios();
  request.reference = "the reference";
  return request;
}

class AlignFiles : public testing::Test {
 protected:
  AlignResult Run(const std::string& original, const std::string& reference_text, const AlignRequest& request) {
    const std::string reference = dir_.Write("reference", reference_text);
    const ReferenceTimeline timeline = ReadReference(reference, std::nullopt);
    EXPECT_FALSE(timeline.refusal) << *timeline.refusal;
    return AlignFrames(dir_.Write("film.sub", original), dir_.Path("new.sub"), timeline.timeline, request);
  }
  test::TempDir dir_;
};

class AlignEveryKind : public AlignFiles, public testing::WithParamInterface<SubtitleKind> {};

TEST_P(AlignEveryKind, TheNewFileIsTheTruthByteForByte) {
  const std::vector<Line> film = Film();
  const AlignResult result = Run(FrameFile(film, -200), Reference(GetParam(), film), Request());
  ASSERT_FALSE(result.outcome.refused()) << result.outcome.reason;
  EXPECT_TRUE(result.written);
  EXPECT_EQ(dir_.Read("new.sub"), FrameFile(film, 0));
  EXPECT_FALSE(dir_.Exists("krel_err.txt"));
  EXPECT_EQ(result.outcome.message, dir_.Path("new.sub") +
                                        " generated\r\naligned to the reference\r\noffset +200 frames (+0:00:08.000)"
                                        "\r\nscore 1.00 (" +
                                        result.outcome.message.substr(result.outcome.message.find("score 1.00 (") + 12));
  // The best stands far above chance; the runner-up, an answer elsewhere, does not.
  EXPECT_NE(result.outcome.message.find(" above chance), runner-up "), std::string::npos);
}

std::string KindName(const testing::TestParamInfo<SubtitleKind>& row) {
  static const char* const kNames[] = {"FrameBased", "SubRip", "WebVTT", "Ass"};
  return kNames[static_cast<int>(row.param)];
}

INSTANTIATE_TEST_SUITE_P(Align, AlignEveryKind,
                         testing::Values(SubtitleKind::SubRip, SubtitleKind::WebVTT, SubtitleKind::Ass,
                                         SubtitleKind::FrameBased),
                         KindName);

TEST_F(AlignFiles, KeepsTheMarkMalformedLinesAndUnreadableNumbers) {
  const std::vector<Line> film = Film();
  std::string original = "\xEF\xBB\xBF" + FrameFile(film, 100);
  original += "not a subtitle\r\n{99999999999}{99999999999}too big\r\n";
  const AlignResult result = Run(original, Reference(SubtitleKind::SubRip, film), Request());
  ASSERT_FALSE(result.outcome.refused()) << result.outcome.reason;
  EXPECT_EQ(dir_.Read("new.sub"), "\xEF\xBB\xBF" + FrameFile(film, 0) + "{99999999999}{99999999999}too big\r\n");
  EXPECT_EQ(dir_.Read("krel_err.txt"), "Line 82: not a subtitle\r\n");
  EXPECT_NE(result.outcome.message.find("1 lines hold a frame number that cannot be adjusted"), std::string::npos);

  // Kept in its place, the malformed line leaves every line number as the report has it.
  AlignRequest keep = Request();
  keep.keep_malformed = true;
  const AlignResult kept = Run(original, Reference(SubtitleKind::SubRip, film), keep);
  ASSERT_FALSE(kept.outcome.refused()) << kept.outcome.reason;
  EXPECT_EQ(dir_.Read("new.sub"),
            "\xEF\xBB\xBF" + FrameFile(film, 0) + "not a subtitle\r\n{99999999999}{99999999999}too big\r\n");
  EXPECT_EQ(dir_.Read("krel_err.txt"), "Line 82: not a subtitle\r\n");
  EXPECT_NE(kept.outcome.message.find("1 malformed lines written unchanged in their places"), std::string::npos);
}

TEST_F(AlignFiles, TheRateComesFromTheFileElseFromFps) {
  const std::vector<Line> film = Film();
  const std::string body = FrameFile(film, 40, "");
  AlignResult refused = Run(body, Reference(SubtitleKind::SubRip, film), Request());
  EXPECT_EQ(refused.outcome.reason, "the file has no frame-rate line: give its rate with --fps");
  EXPECT_FALSE(dir_.Exists("new.sub"));
  AlignRequest with_fps = Request();
  with_fps.fps = kPal;
  const AlignResult result = Run(body, Reference(SubtitleKind::SubRip, film), with_fps);
  ASSERT_FALSE(result.outcome.refused()) << result.outcome.reason;
  EXPECT_EQ(dir_.Read("new.sub"), FrameFile(film, 0, ""));
  EXPECT_NE(result.outcome.message.find("rate 25 fps, from --fps"), std::string::npos);
  // A frame-rate line whose rate cannot be used gives way to --fps, and without it says why.
  const std::string unusable = FrameFile(film, 40, "{1}{1}23.976023976\r\n");
  EXPECT_EQ(Run(unusable, Reference(SubtitleKind::SubRip, film), Request()).outcome.reason,
            "the frame-rate line's rate 23.976023976 has a term above 2147483647 in lowest terms, 2997002997/125000000");
  EXPECT_FALSE(Run(unusable, Reference(SubtitleKind::SubRip, film), with_fps).outcome.refused());
}

TEST_F(AlignFiles, ALineBelowFrameZeroRefusesUnlessClamped) {
  const std::vector<Line> film = Film();
  // An extra line at the start that the reference lacks: moved 312 frames
  // earlier it would start at -302.
  const std::string original = "{1}{1}25\r\n{10}{40}intro\r\n" + FrameFile(film, 312, "");
  const std::string reference = Reference(SubtitleKind::SubRip, film);
  const AlignResult refused = Run(original, reference, Request());
  EXPECT_EQ(refused.outcome.reason, "line 2 would start at frame -302");
  EXPECT_FALSE(dir_.Exists("new.sub"));
  AlignRequest clamp = Request();
  clamp.clamp = true;
  const AlignResult result = Run(original, reference, clamp);
  ASSERT_FALSE(result.outcome.refused()) << result.outcome.reason;
  EXPECT_EQ(dir_.Read("new.sub"), "{1}{1}25\r\n{0}{0}intro\r\n" + FrameFile(film, 0, ""));
  EXPECT_NE(result.outcome.message.find("2 frame numbers clamped"), std::string::npos);
}

// Clamped to frame 0 at both ends, a first line "1984" would read as a
// frame-rate line: align refuses that as every timing command does.
TEST_F(AlignFiles, NoLineIsClampedIntoTheShapeOfTheFrameRateLine) {
  const std::vector<Line> film = Film();
  AlignRequest clamp = Request();
  clamp.clamp = true;
  clamp.fps = kPal;
  const AlignResult result =
      Run("{300}{310}1984\r\n" + FrameFile(film, 312, ""), Reference(SubtitleKind::SubRip, film), clamp);
  EXPECT_EQ(result.outcome.reason,
            "line 1 would become {0}{0}1984, which every command then reads as the frame-rate line");
  EXPECT_FALSE(result.written);
  EXPECT_FALSE(dir_.Exists("new.sub"));
}

TEST_F(AlignFiles, AnUnrelatedReferenceIsRefusedUnlessForced) {
  const std::vector<Line> film = Film();
  std::vector<Line> other;
  for (std::size_t i = 0; i < film.size(); ++i) other.push_back({film[i].start * 7 % 9000, film[i].start * 7 % 9000 + 40});
  const std::string reference = Reference(SubtitleKind::SubRip, other);
  const AlignResult refused = Run(FrameFile(film, 0), reference, Request());
  ASSERT_TRUE(refused.outcome.refused());
  EXPECT_EQ(refused.outcome.reason.rfind("no clear match: ", 0), 0u) << refused.outcome.reason;
  EXPECT_NE(refused.outcome.reason.find("; --force writes the best"), std::string::npos);
  EXPECT_FALSE(dir_.Exists("new.sub"));
  AlignRequest force = Request();
  force.force = true;
  force.clamp = true;  // the best of no match may well move a line below 0
  const AlignResult forced = Run(FrameFile(film, 0), reference, force);
  ASSERT_FALSE(forced.outcome.refused()) << forced.outcome.reason;
  EXPECT_TRUE(dir_.Exists("new.sub"));
  EXPECT_NE(forced.outcome.message.find("no clear match: written as --force asks"), std::string::npos);
}

// Best and runner-up are ranked by how far they stand above chance; their
// scores can run the other way, so the message leads with the standing.
TEST(AlignMessages, NoClearMatchReadsInTheOrderOfStanding) {
  Alignment found;
  found.ratios = {{kPal, kPal, "25", "25"}, {Rate{25, 1}, Rate{30000, 1001}, "25", "29.97"}};
  AlignRun run;
  run.offset = -43;
  run.score = 0.39;
  run.standing = 3.04;
  run.runner_up = {1, 46, 0.54, 2.93};
  found.runs = {run};
  found.max_offset_ms = 300000;
  EXPECT_EQ(NoClearMatchReason(found, kPal),
            "no clear match: the best stands 3.0 above chance at -0:00:01.720 (score 0.39), the runner-up 2.9 above "
            "chance at +0:00:01.840 at 25 to 29.97 (score 0.54); --force writes the best");
  found.runs.front().at_edge = true;
  found.runs.front().edge = {0, -43, 0.39, 3.04};
  found.max_offset_ms = 2479;
  EXPECT_EQ(NoClearMatchText(found, kPal),
            "no clear match: the best, -0:00:01.720 (3.0 above chance, score 0.39), lies at the edge of the search, "
            "--max-offset 2.479: a larger --max-offset may find the answer beyond it");
}

TEST_F(AlignFiles, RunsCoverTheWholeFile) {
  const std::vector<Line> film = Film();
  std::vector<Line> cut = film;  // a scene of 40 s taken out after line 40
  for (std::size_t i = 40; i < cut.size(); ++i) cut[i] = {film[i].start - 1000, film[i].end - 1000};
  AlignRequest request = Request();
  request.splits = true;
  const AlignResult result = Run(FrameFile(film, 0), Reference(SubtitleKind::SubRip, cut), request);
  ASSERT_FALSE(result.outcome.refused()) << result.outcome.reason;
  EXPECT_EQ(dir_.Read("new.sub"), FrameFile(cut, 0));
  ASSERT_EQ(result.alignment->runs.size(), 2u);
  EXPECT_NE(result.outcome.message.find("\r\nlines 1-41: offset 0 frames (+0:00:00.000)\r\nlines 42-81: offset -1000 "
                                        "frames (-0:00:40.000)\r\n"),
            std::string::npos)
      << result.outcome.message;
}

// A video at 23.976 fps: the new file takes its rate, and its frame-rate
// line is rewritten to the rate's name.
TEST_F(AlignFiles, AVideosRateBecomesTheNewFilesRate) {
  const Rate film_rate{24000, 1001};
  const std::vector<Line> film = Film();
  std::string reference;  // the film's times at 23.976 fps
  for (std::size_t i = 0; i < film.size(); ++i)
    reference += std::to_string(i + 1) + "\n" + Clock(film[i].start, film_rate, 1000, ',') + " --> " +
                 Clock(film[i].end, film_rate, 1000, ',') + "\nx\n\n";
  AlignRequest request = Request();
  request.video_rate = film_rate;
  // Made for a 25 fps release of the same film sped up: the same frames.
  const AlignResult sped_up = Run(FrameFile(film, 0), reference, request);
  ASSERT_FALSE(sped_up.outcome.refused()) << sped_up.outcome.reason;
  EXPECT_EQ(dir_.Read("new.sub"), FrameFile(film, 0, "{1}{1}23.976\r\n"));
  EXPECT_NE(sped_up.outcome.message.find("\r\nrates 23.976 to 25\r\n"), std::string::npos) << sped_up.outcome.message;
  EXPECT_NE(sped_up.outcome.message.find("\r\nthe new file at the video's 23.976 fps"), std::string::npos);
  // Made at 25 fps for the film's own times: every frame scaled, none off by more than one.
  std::vector<Line> at_pal;
  for (const Line& l : film)
    at_pal.push_back({static_cast<std::int64_t>(RoundHalfUp(WideInt{l.start} * 25 * 1001, 24000)),
                      static_cast<std::int64_t>(RoundHalfUp(WideInt{l.end} * 25 * 1001, 24000))});
  const AlignResult timed = Run("{1}{1}25\r\n" + FrameFile(at_pal, 0, ""), reference, request);
  ASSERT_FALSE(timed.outcome.refused()) << timed.outcome.reason;
  ASSERT_TRUE(timed.alignment);
  EXPECT_TRUE(timed.alignment->ratios[timed.alignment->ratio].IsOne());
  EXPECT_EQ(timed.alignment->runs.front().offset, 0);
}

}  // namespace
}  // namespace krel
