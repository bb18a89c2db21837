// info on small fixtures: what it counts, the duration, and both reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bytes.h"
#include "krel/file_info.h"
#include "krel/line_listing.h"
#include "krel/messages.h"
#include "temp_dir.h"

namespace krel {
namespace {

using test::Bytes;

// Each test writes its bytes to film.sub in a fresh temporary folder, so info and the lists read
// them from a real file.
class FileInfoFiles : public testing::Test {
 protected:
  // A given rate replaces the file's own frame-rate line: the JSON test reports 25 fps although
  // the fixture's line says 23.976.
  FileInfo Info(const std::string& bytes, std::optional<Rate> rate = std::nullopt) {
    return ReadFileInfo(dir_.Write("film.sub", bytes), rate);
  }
  test::TempDir dir_;
};

// Line 5 overlaps line 4 and starts before it; line 3 starts as line 2 ends,
// which is no overlap; an empty start group and the shape without a closing
// brace give no start frame, though the readable end frame still counts.
const std::string kFixture = Bytes(
    "\xEF\xBB\xBF{1}{1}23.976\r\n{100}{200}a\r\n{150}{250}b\r\n{250}{300}c\r\n{240}{260}ddd\r\n"
    "bad\r\n{}{5000}e\r\n{10}{20\r\n");

TEST_F(FileInfoFiles, TextReport) {
  EXPECT_EQ(InfoText(Info(kFixture)),
            "lines: 8\n"
            "malformed lines: 1\n"
            "frame-rate line: 23.976\n"
            "byte-order mark: UTF-8\n"
            "first start frame: 100\n"
            "last start frame: 240\n"
            "duration: 0:03:28.542 at 24000/1001 fps\n"  // 5000 * 1001 / 24 ms = 208541.67
            "overlaps: 2\n"
            "out of order: 1\n"
            "longest line: line 5, 13 bytes\n"
            "ctrl-z: none");
}

// At 25 fps, 5000 frames are 200 s, so the duration is 0:03:20.000 and 200000 ms. frame_rate shows
// the rate used, while frame_rate_line keeps the file's text.
TEST_F(FileInfoFiles, JsonReportWithTheRateGiven) {
  EXPECT_EQ(InfoJson(Info(kFixture, Rate{25, 1})),
            "{\"lines\":8,\"malformed_lines\":1,\"frame_rate_line\":\"23.976\",\"utf8_mark\":true,"
            "\"first_start_frame\":100,\"last_start_frame\":240,\"last_frame\":5000,\"frame_rate\":\"25\","
            "\"duration\":\"0:03:20.000\",\"duration_ms\":200000,\"overlaps\":2,\"out_of_order\":1,"
            "\"longest_line\":5,\"longest_line_bytes\":13,\"ctrl_z_byte\":null,\"bytes_after_ctrl_z\":null}");
}

// Counts and longest_line_bytes stay 0, while each value that needs a line or a frame is null in
// JSON and "none" in text.
TEST_F(FileInfoFiles, AnEmptyFileHasNothingToReport) {
  EXPECT_EQ(InfoJson(Info("")),
            "{\"lines\":0,\"malformed_lines\":0,\"frame_rate_line\":null,\"utf8_mark\":false,"
            "\"first_start_frame\":null,\"last_start_frame\":null,\"last_frame\":null,\"frame_rate\":null,"
            "\"duration\":null,\"duration_ms\":null,\"overlaps\":0,\"out_of_order\":0,"
            "\"longest_line\":null,\"longest_line_bytes\":0,\"ctrl_z_byte\":null,\"bytes_after_ctrl_z\":null}");
  EXPECT_EQ(InfoText(Info("")),
            "lines: 0\nmalformed lines: 0\nframe-rate line: none\nbyte-order mark: none\n"
            "first start frame: none\nlast start frame: none\nduration: none\noverlaps: 0\n"
            "out of order: 0\nlongest line: none\nctrl-z: none");
}

// "none" means no frame at all, and "unknown" means frames without a rate. FramesButNoStart takes
// 50 / 25 = 2 s from its end frame alone. ManyHours is 2147483647 / 25 = 85899345.88 s, which is
// 23860 h 55 min 45.88 s. The {1}{1} rate line adds no frames, and 23.976023976 yields no rate.
TEST_F(FileInfoFiles, Durations) {
  struct {
    const char* name;
    std::string bytes;
    // nullopt leaves the file's own frame-rate line, if there is one, as the rate.
    std::optional<Rate> rate;
    const char* duration;
  } const cases[] = {
      {"NoRate", Bytes("{0}{100}a\r\n"), std::nullopt, "duration: unknown (no frame rate)"},
      {"FramesButNoStart", Bytes("{}{50}a\r\n"), Rate{25, 1}, "duration: 0:00:02.000 at 25 fps"},
      {"NoFrames", Bytes("{}{}a\r\n{1234\r\n"), Rate{25, 1}, "duration: none"},
      // Half a millisecond goes up, a third goes down.
      {"HalfUp", Bytes("{0}{1}a\r\n"), Rate{2000, 1}, "duration: 0:00:00.001 at 2000 fps"},
      {"ThirdDown", Bytes("{0}{1}a\r\n"), Rate{3000, 1}, "duration: 0:00:00.000 at 3000 fps"},
      {"ManyHours", Bytes("{0}{2147483647}a\r\n"), Rate{25, 1}, "duration: 23860:55:45.880 at 25 fps"},
      {"TheRateLineIsNoSubtitle", Bytes("{1}{1}25\r\n"), std::nullopt, "duration: none"},
      // Past 64 bits of milliseconds, exact in 128.
      {"TheSlowestRateThatATermAllows", Bytes("{1}{1}1/2147483647\r\n{2147483647}{2147483647}x\r\n"), std::nullopt,
       "duration: 1281023892814561:16:49.000 at 1/2147483647 fps"},
      {"ARateLineWhoseRateCannotBeUsed", Bytes("{1}{1}23.976023976\r\n{0}{100}a\r\n"), std::nullopt,
       "duration: unknown (no frame rate)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = InfoText(Info(c.bytes, c.rate));
    // The newlines on both sides make the match a whole report line; the duration line is never
    // first or last.
    EXPECT_NE(text.find(std::string("\n") + c.duration + "\n"), std::string::npos) << text;
  }
}

// 10000000 frames at 1/1000000000 fps are 10^16 s, which is 10^19 ms, above the largest signed
// 64-bit value; 10^16 s is 2777777777777 h plus 2800 s, or 46:40.
TEST_F(FileInfoFiles, DurationBeyondSixtyFourBitsInJson) {
  const std::string json = InfoJson(Info(Bytes("{10000000}{10000000}x\r\n"), Rate{1, 1000000000}));
  EXPECT_NE(json.find("\"duration\":\"2777777777777:46:40.000\",\"duration_ms\":10000000000000000000,"),
            std::string::npos)
      << json;
}

// The bytes after a Ctrl-Z that ends the input are not read, and info says how many.
TEST_F(FileInfoFiles, ACtrlZThatEndsTheInput) {
  // "{1}{2}" and 122 'a' make 128 bytes, so the Ctrl-Z sits at zero-based byte 128. The 9 bytes
  // "{3}{4}b\r\n" after it are not read, which leaves one line.
  const FileInfo info = Info("{1}{2}" + std::string(122, 'a') + "\x1A{3}{4}b\r\n");
  EXPECT_EQ(info.lines, 1);
  const std::string text = InfoText(info);
  // The Ctrl-Z line is the last one in the text report.
  EXPECT_EQ(text.substr(text.rfind('\n') + 1),
            "ctrl-z: the input ends at a Ctrl-Z at byte 128; 9 bytes after it are not read");
  const std::string json = InfoJson(info);
  EXPECT_EQ(json.substr(json.find(",\"ctrl_z_byte\"")), ",\"ctrl_z_byte\":128,\"bytes_after_ctrl_z\":9}");
  // At the start of a line too, and also when nothing follows it.
  const std::string last = InfoText(Info(Bytes("{1}{2}x\r\n\x1A")));
  // "{1}{2}x\r\n" is 9 bytes, so the Ctrl-Z is at byte 9 with nothing after it.
  EXPECT_EQ(last.substr(last.rfind('\n') + 1), "ctrl-z: the input ends at a Ctrl-Z at byte 9; 0 bytes after it are not read");
}

// Lists read the same kind of file as info, and each listed line is turned into its report text in
// the order ListLines calls back.
class ListedLines : public FileInfoFiles {
 protected:
  std::vector<std::string> List(const std::string& bytes, ListKind kind, std::optional<Rate> rate = std::nullopt) {
    std::vector<std::string> texts;
    ListLines(dir_.Write("film.sub", bytes), rate, kind,
              [&](const ListedLine& line) { texts.push_back(ListedLineText(kind, line)); });
    return texts;
  }
};

TEST_F(ListedLines, EachListHoldsTheLinesThatInfoCounts) {
  using Texts = std::vector<std::string>;
  EXPECT_EQ(List(kFixture, ListKind::Malformed), Texts{"line 6: bad"});
  // Times at the frame-rate line's 24000/1001, each rounded half up from the exact fraction.
  EXPECT_EQ(List(kFixture, ListKind::Overlaps),
            (Texts{"line 3, frames 150-250, 0:00:06.256-0:00:10.427: {150}{250}b",
                   "line 5, frames 240-260, 0:00:10.010-0:00:10.844: {240}{260}ddd"}));
  // At the given 25 fps, 240 and 260 frames are 9.6 s and 10.4 s.
  EXPECT_EQ(List(kFixture, ListKind::OutOfOrder, Rate{25, 1}),
            Texts{"line 5, frames 240-260, 0:00:09.600-0:00:10.400: {240}{260}ddd"});
  // Longest first, equals in file order; the frame-rate line as info counts it.
  EXPECT_EQ(List(kFixture, ListKind::Longest),
            (Texts{"line 5 (13 bytes), frames 240-260, 0:00:10.010-0:00:10.844: {240}{260}ddd",
                   "line 1 (12 bytes): {1}{1}23.976",
                   "line 2 (11 bytes), frames 100-200, 0:00:04.171-0:00:08.342: {100}{200}a",
                   "line 3 (11 bytes), frames 150-250, 0:00:06.256-0:00:10.427: {150}{250}b",
                   "line 4 (11 bytes), frames 250-300, 0:00:10.427-0:00:12.513: {250}{300}c",
                   "line 7 (9 bytes), frames ?-5000, ?-0:03:28.542: {}{5000}e",
                   "line 8 (7 bytes): {10}{20",
                   "line 6 (3 bytes): bad"}));
}

// DEL and tab are escaped as lowercase \x hex. The 45-byte accented line is well formed, so it is
// absent from the malformed list. In the longest list its text stops before the two-byte é instead
// of inside it and ends in "...". With no rate, it shows frames without times.
TEST_F(ListedLines, FirstBytesEscapedAndNeverHalfACharacter) {
  // 39 bytes, then an e with an acute accent across bytes 40 and 41.
  const std::string accented = "{1}{2}" + std::string(33, 'x') + "\xC3\xA9" + "tail";
  EXPECT_EQ(List(Bytes("a\tb\x7F\r\n") + accented + "\r\n", ListKind::Malformed),
            std::vector<std::string>{"line 1: a\\x09b\\x7f"});
  EXPECT_EQ(List(accented + "\r\n", ListKind::Longest),
            std::vector<std::string>{"line 1 (45 bytes), frames 1-2: {1}{2}" + std::string(33, 'x') + "..."});
  std::string many;
  for (int i = 1; i <= 12; ++i) many += "{1}{2}" + std::string(static_cast<std::size_t>(i % 4), 'y') + "\r\n";
  const std::vector<std::string> longest = List(many, ListKind::Longest);
  ASSERT_EQ(longest.size(), kLongestListed);
  EXPECT_EQ(longest.front(), "line 3 (9 bytes), frames 1-2: {1}{2}yyy");
  EXPECT_EQ(longest.back(), "line 4 (6 bytes), frames 1-2: {1}{2}");  // the first of three equals
}

// Times past what 64 bits of milliseconds hold, at the slowest rate.
TEST_F(ListedLines, TimesAtTheSlowestRate) {
  // The line is 16 bytes. Its end, 2147483647 frames at 1/2147483647 fps, is 2147483647² =
  // 4611686014132420609 s.
  const std::string file = Bytes("{0}{2147483647}x\r\n");
  EXPECT_EQ(List(file, ListKind::Longest, Rate{1, 2147483647}),
            std::vector<std::string>{
                "line 1 (16 bytes), frames 0-2147483647, 0:00:00.000-1281023892814561:16:49.000: {0}{2147483647}x"});
  std::vector<std::string> objects;
  ListLines(dir_.Write("film.sub", file), Rate{1, 2147483647}, ListKind::Longest,
            [&](const ListedLine& line) { objects.push_back(ListedLineJson(line)); });
  ASSERT_EQ(objects.size(), 1u);
  // Times 1000, that end is printed in full as end_ms, far past 64 bits.
  EXPECT_NE(objects[0].find("\"end_ms\":4611686014132420609000,"), std::string::npos) << objects[0];
}

TEST_F(ListedLines, Json) {
  std::vector<std::string> objects;
  ListLines(dir_.Write("film.sub", kFixture), std::nullopt, ListKind::Overlaps,
            [&](const ListedLine& line) { objects.push_back(ListedLineJson(line)); });
  ASSERT_EQ(objects.size(), 2u);
  // With no rate given, the fixture's 23.976 line supplies the times; cut is false because the
  // 11-byte text is whole.
  EXPECT_EQ(objects[0],
            "{\"line\":3,\"start_frame\":150,\"end_frame\":250,\"start\":\"0:00:06.256\",\"end\":\"0:00:10.427\","
            "\"start_ms\":6256,\"end_ms\":10427,\"bytes\":11,\"text\":\"{150}{250}b\",\"cut\":false}");
}

}  // namespace
}  // namespace krel
