// krel-cli align through the real executable: its command line, --json as a
// parsed object, the standard streams, and the refusals with nothing written.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "json_reader.h"
#include "run_cli.h"
#include "temp_dir.h"

namespace krel::test {
namespace {

// 60 lines at 25 fps, 1.6 to 3.8 s on screen, 0.6 to 5 s apart.
std::vector<std::pair<int, int>> Film() {
  // Each line lasts 40 + (i*29) % 55 frames, from 40 to 94, then waits 15 + (i*41) % 110 frames,
  // from 15 to 124, at 40 ms a frame. For example, i = 0 gives frames 300 to 340 and the next line
  // starts at 355; i = 1 gives 355 to 424 and the next starts at 480.
  std::vector<std::pair<int, int>> lines;
  int at = 300;
  for (int i = 0; i < 60; ++i) {
    const int length = 40 + (i * 29) % 55;
    lines.push_back({at, at + length});
    at += length + 15 + (i * 41) % 110;
  }
  return lines;
}

std::string FrameFile(int offset) {
  // The frame-rate line is not moved by offset, so every FrameFile has the same first line and
  // only the 60 film lines shift.
  std::string text = "{1}{1}25\r\n";
  for (const auto& [start, end] : Film())
    text += "{" + std::to_string(start + offset) + "}{" + std::to_string(end + offset) + "}Hello|there\r\n";
  return text;
}

std::string SubRip() {
  // Frames become SubRip times at 40 ms each: frame 300 is 12000 ms, 00:00:12,000. The last line
  // ends before frame 13400, under nine minutes, so the fixed 00 hours field is always right.
  auto clock = [](int frame) {
    const int ms = frame * 40;
    char text[32];
    std::snprintf(text, sizeof text, "00:%02d:%02d,%03d", ms / 60000, ms / 1000 % 60, ms % 1000);
    return std::string(text);
  };
  std::string text;
  int n = 0;
  // Cue texts differ from the original's lines, so the two files have only their times in common.
  for (const auto& [start, end] : Film()) text += std::to_string(++n) + "\n" + clock(start) + " --> " + clock(end) + "\nHallo\n\n";
  return text;
}

class AlignCli : public testing::Test {
 protected:
  void SetUp() override {
    // The original runs 150 frames early; align is expected to find that offset and undo it.
    original_ = dir_.Write("film.sub", FrameFile(-150));
    reference_ = dir_.Write("film.en.srt", SubRip());
  }
  TempDir dir_;
  std::string original_, reference_;
};

TEST_F(AlignCli, JsonTellsWhatWasFound) {
  const CliRun run = RunCli({"align", original_, dir_.Path("new.sub"), reference_, "--json"});
  ASSERT_EQ(run.status, kMessage) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(dir_.Read("new.sub"), FrameFile(0));
  const std::optional<Json> json = ParseJson(run.out);
  ASSERT_TRUE(json) << run.out;
  const Json& j = *json;
  EXPECT_TRUE(j["written"].Bool());
  EXPECT_TRUE(j["refusal"].IsNull());
  EXPECT_EQ(j["reference"]["kind"].String(), "subrip");
  EXPECT_EQ(j["reference"]["cues"].Number(), 60);
  EXPECT_EQ(j["rate"].String(), "25");
  EXPECT_EQ(j["rate_source"].String(), "frame-rate line");
  EXPECT_EQ(j["ratio"]["from"].String(), j["ratio"]["to"].String());
  // 150 frames at 25 fps are 150 * 40 = 6000 ms.
  EXPECT_EQ(j["offset_frames"].Number(), 150);
  EXPECT_EQ(j["offset_ms"].Number(), 6000);
  ASSERT_EQ(j["runs"].Array().size(), 1u);
  EXPECT_EQ(j["runs"].Array()[0]["first_line"].Number(), 1);
  EXPECT_EQ(j["runs"].Array()[0]["last_line"].Number(), 61);
  EXPECT_TRUE(j["clear"].Bool());
  EXPECT_GT(j["score"].Number(), 0.99);
  EXPECT_GE(j["standing"].Number(), 8.0);
  // The runner-up may stand at most 0.6 times as high as the chosen offset.
  EXPECT_LE(j["runner_up"]["standing"].Number(), 0.6 * j["standing"].Number());
  EXPECT_NE(j["message"].String().find("offset +150 frames (+0:00:06.000)"), std::string::npos);
}

TEST_F(AlignCli, StandardStreamsForBothEnds) {
  CurrentDirScope cwd(dir_.path());
  const CliRun run = RunCli({"align", "-", "-", reference_}, "", original_);
  ASSERT_EQ(run.status, kMessage) << run.err;
  EXPECT_EQ(run.out, FrameFile(0));
  // With NEW as "-", standard output carries only the aligned file, so the message is expected on
  // standard error. It names standard output as the file generated, with CRLF line ends.
  EXPECT_EQ(run.err.rfind("standard output generated\r\naligned to " + reference_ + " (SubRip, 60 cues)\r\n", 0), 0u)
      << run.err;
}

// Read a second time, a pipe would be empty: its lines are held instead.
TEST_F(AlignCli, AnOriginalThatIsNoRegularFileIsReadOnce) {
  CurrentDirScope cwd(dir_.path());
  // <(cat film.sub) hands the command the path of a pipe, which yields its contents only once.
  const CliRun run = RunShell("krel-cli align <(cat film.sub) new.sub film.en.srt");
  ASSERT_EQ(run.status, kMessage) << run.err;
  EXPECT_EQ(dir_.Read("new.sub"), FrameFile(0));
}

TEST_F(AlignCli, TheReferenceIsNeverReplaced) {
  // NEW names the reference itself, so the run must fail with the file-creation error and leave
  // the reference unchanged.
  const CliRun run = RunCli({"align", original_, reference_, reference_});
  EXPECT_EQ(run.status, kFailure);
  EXPECT_EQ(run.err, "Cannot create file " + reference_ + ".\n");
  EXPECT_EQ(dir_.Read("film.en.srt"), SubRip());
}

TEST_F(AlignCli, RefusalsWriteNothing) {
  // The literal is split after \x7F so that the following E is not read into the hex escape. The
  // explicit length 10 keeps the embedded NUL bytes.
  const std::string junk = dir_.Write("junk.bin", std::string("\x7F" "ELF\x02\x01\x01\0\0\0", 10));
  // Two cues have too little in common with the 60-line film, so this case expects no clear match.
  const std::string other = dir_.Write("other.srt", "1\n00:00:01,000 --> 00:00:02,000\nx\n\n2\n00:00:09,000 --> 00:00:09,500\ny\n");
  const std::string new_path = dir_.Path("new.sub");
  struct {
    Args args;
    const char* err_start;
  } const cases[] = {
      {{"align", original_, new_path, junk}, "krel-cli: refused: the reference is not a subtitle file"},
      {{"align", original_, new_path, other}, "krel-cli: refused: no clear match: "},
      {{"align", original_, new_path, ""}, "krel-cli: refused: the reference path is empty\n"},
      {{"align", "", new_path, reference_}, "krel-cli: refused: the original path is empty\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const CliRun run = RunCli(c.args);
    EXPECT_EQ(run.status, kRefused);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind(c.err_start, 0), 0u) << run.err;
    // This is checked after every case, so a write by any one of them is caught at that case.
    EXPECT_FALSE(dir_.Exists("new.sub"));
  }
  // With --json a refused match still tells both candidates on standard output.
  const CliRun run = RunCli({"align", original_, new_path, other, "--json"});
  EXPECT_EQ(run.status, kRefused);
  const std::optional<Json> json = ParseJson(run.out);
  ASSERT_TRUE(json) << run.out;
  EXPECT_FALSE((*json)["written"].Bool());
  EXPECT_FALSE((*json)["clear"].Bool());
  EXPECT_EQ((*json)["refusal"].String().rfind("no clear match: ", 0), 0u);
  EXPECT_FALSE(dir_.Exists("new.sub"));
}

// An original 60 s late, searched only 59.8 s either way: the best lies on the
// edge of the search. Refused, the edge named; forced, never beyond it,
// however the time falls between frames.
// (A film of its own: the fixture's repeats its pattern every few dozen
// lines, which a search that cannot reach the answer may take for it.)
TEST(AlignEdge, ABestAtTheEdgeOfMaxOffsetIsRefused) {
  TempDir dir_;
  // The fixed seed makes the film the same on every run. uniform_int_distribution includes both lo
  // and hi, so lengths run from 40 to 95 frames and waits from 15 to 125.
  std::mt19937 random(5);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  std::string frames = "{1}{1}25\r\n", cues;
  for (int i = 0, at = 300; i < 60; ++i) {
    const int start = at, end = at + pick(40, 95);
    frames += "{" + std::to_string(start) + "}{" + std::to_string(end) + "}Hello\r\n";
    char cue[96];
    std::snprintf(cue, sizeof cue, "%d\n00:%02d:%02d,%03d --> 00:%02d:%02d,%03d\nHallo\n\n", i + 1, start * 40 / 60000,
                  start * 40 / 1000 % 60, start * 40 % 1000, end * 40 / 60000, end * 40 / 1000 % 60, end * 40 % 1000);
    cues += cue;
    at = end + pick(15, 125);
  }
  // Each line 60 s late.
  std::string late_frames = "{1}{1}25\r\n";
  // For each line after the frame-rate line, the loop parses the {start}{end} pair and adds 1500
  // frames to both (60 s at 40 ms a frame). It copies the rest of the line, text and CRLF,
  // unchanged.
  for (std::size_t at = frames.find("\n") + 1; at < frames.size();) {
    const std::size_t middle = frames.find("}{", at), close = frames.find('}', middle + 2);
    late_frames += "{" + std::to_string(std::stoi(frames.substr(at + 1, middle - at - 1)) + 1500) + "}{" +
                   std::to_string(std::stoi(frames.substr(middle + 2, close - middle - 2)) + 1500) + "}";
    const std::size_t next = frames.find('\n', close) + 1;
    late_frames += frames.substr(close + 1, next - close - 1);
    at = next;
  }
  const std::string late = dir_.Write("late.sub", late_frames);
  const std::string reference_ = dir_.Write("film.en.srt", cues);
  const std::string new_path = dir_.Path("new.sub");
  // 59.8 s is 1495 frames, 5 frames short of the 1500 needed.
  const CliRun run = RunCli({"align", late, new_path, reference_, "--max-offset", "59.8"});
  EXPECT_EQ(run.status, kRefused) << run.out;
  EXPECT_EQ(run.err.rfind("krel-cli: refused: no clear match: ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find("lies at the edge of the search, --max-offset 59.8: a larger --max-offset may find the answer "
                         "beyond it; --force writes the best\n"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(dir_.Exists("new.sub"));
  // 59.8 s is exactly 1495 frames, while 59.799 s falls between 1494 and 1495. The forced offset
  // must not pass -max, so at 59.799 it is at most 1494 frames, -59760 ms. The upper bound of
  // -59600 ms (1490 frames) keeps it near the edge.
  for (const char* max : {"59.8", "59.799"}) {
    const CliRun forced = RunCli({"align", late, new_path, reference_, "--max-offset", max, "--force", "--json"});
    ASSERT_EQ(forced.status, kMessage) << forced.err;
    const std::optional<Json> json = ParseJson(forced.out);
    ASSERT_TRUE(json) << forced.out;
    EXPECT_FALSE((*json)["clear"].Bool());
    EXPECT_GE((*json)["offset_ms"].Number(), -std::stod(max) * 1000) << max;
    EXPECT_LE((*json)["offset_ms"].Number(), -59600) << max;
  }
  // With room either side the same files align clear.
  const CliRun wide = RunCli({"align", late, new_path, reference_, "--max-offset", "60.2"});
  EXPECT_EQ(wide.status, kMessage) << wide.err;
  EXPECT_EQ(dir_.Read("new.sub"), frames);
}

// FROM / TO past twice or half is no change of speed: refused, named.
TEST_F(AlignCli, RatesBeyondTwiceAreRefused) {
  // FROM / TO of 1000 is far beyond 2, and --force does not let it through. The same command line
  // also appears among the usage errors below.
  const CliRun run = RunCli({"align", original_, dir_.Path("new.sub"), reference_, "--rates", "1000:1", "--force"});
  EXPECT_EQ(run.err.rfind("krel-cli: --rates 1000:1 is no change of speed between a film's releases: FROM / TO must "
                          "lie from 1/2 to 2",
                          0),
            0u)
      << run.err;
  EXPECT_FALSE(dir_.Exists("new.sub"));
  // 50 / 25 is exactly 2, the upper bound, and is accepted without --force.
  const CliRun doubled = RunCli({"align", original_, dir_.Path("new.sub"), reference_, "--rates", "50:25"});
  EXPECT_EQ(doubled.status, kMessage) << doubled.err;
}

TEST_F(AlignCli, WrongCommandLinesAreUsageErrors) {
  const std::string new_path = dir_.Path("new.sub");
  // Each line has a missing argument or a malformed or out-of-range option value. Every one must
  // produce the usage text.
  ExpectUsageErrors({{"align", original_, new_path},
                     {"align", original_, new_path, reference_, "--max-offset", "0"},
                     {"align", original_, new_path, reference_, "--max-offset", "1.2345"},
                     {"align", original_, new_path, reference_, "--max-offset", "86401"},
                     {"align", original_, new_path, reference_, "--rates", "25"},
                     {"align", original_, new_path, reference_, "--rates", "25:23.976,"},
                     {"align", original_, new_path, reference_, "--rates", "1000:1", "--force"},
                     {"align", original_, new_path, reference_, "--rates", "25:23.976,24:50"},
                     {"align", original_, new_path, reference_, "--rates", "25:23.976", "--no-rate-change"},
                     {"align", original_, new_path, reference_, "--reference-fps", "0"},
                     {"align", original_, new_path, reference_, "--fps", "abc"},
                     {"align", original_, new_path, reference_, "--splits=yes"}},
                    "Usage: krel-cli shift");
}

}  // namespace
}  // namespace krel::test
