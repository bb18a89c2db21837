// convert on real files: frames to SubRip and WebVTT and back at every rate
// of a table, the style codes both ways, ASS/SSA in, the report and the
// counts, encodings through iconv, and the refusals that write nothing.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "bytes.h"
#include "krel/convert.h"
#include "krel/messages.h"
#include "temp_dir.h"

namespace krel {
namespace {

using test::Bytes;

// Builds a request with only the target, the rate and the rate's text set. The expectations show
// that a new frame-based file's frame-rate line carries fps_text exactly as written: "25.000"
// comes back as {1}{1}25.000, and each rate text of the rate table comes back unchanged.
ConvertRequest To(SubtitleKind target, std::optional<Rate> fps = std::nullopt, std::string fps_text = "") {
  ConvertRequest request;
  request.target = target;
  request.fps = fps;
  request.fps_text = std::move(fps_text);
  return request;
}

// Each Run writes the original into a temporary folder, converts it and keeps the outcome in
// outcome_. Later checks of the message, and of krel_err.txt, therefore refer to the most recent
// Run.
class ConvertFiles : public testing::Test {
 protected:
  // Converts the bytes; the new file, or the reason when refused (and then nothing may be written).
  std::string Run(const std::string& bytes, const ConvertRequest& request, const char* name = "new.out") {
    // The original is written again on every call, so several runs in one test each start from
    // their own bytes.
    const std::string original = dir_.Write("original", bytes);
    outcome_ = Convert(original, dir_.Path(name), request);
    // Run removes nothing between calls. Within one test, a refusal is only checked before any run
    // that wrote name or krel_err.txt, and every test here orders its runs that way.
    if (outcome_.refused()) {
      EXPECT_FALSE(dir_.Exists(name));
      EXPECT_FALSE(dir_.Exists("krel_err.txt"));
      return "refused: " + outcome_.reason;
    }
    return dir_.Read(name);
  }
  // The message after "... generated", or after the errors' lines.
  std::string Notes() const {
    // Adding 2 skips the CR LF, so the notes begin at "converted". When the marker is absent, the
    // whole message is returned.
    const std::size_t at = outcome_.message.find("\r\nconverted ");
    return at == std::string::npos ? outcome_.message : outcome_.message.substr(at + 2);
  }
  test::TempDir dir_;
  Outcome outcome_;
};

// A rate is a numerator over a denominator: Rate{24000, 1001} is reported as "24000/1001 fps".
constexpr Rate kPal{25, 1};

// A cue as SubRip writes it, LF for CR LF to keep the tables short.
std::string Crlf(std::string text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// One row per style. Each case is converted from frame-based to SubRip or WebVTT and back, and its
// count of untouched codes is checked against the message.
struct StyleCase {
  const char* name;
  const char* frame_text;  // of {0}{25}
  const char* subrip;      // the text lines, parted by '\n'
  const char* back;        // the frame text that comes back; nullptr: frame_text
  // The number expected in "N other style code(s) kept as ..."; with 0, no such phrase may appear
  // at all.
  std::int64_t other_codes = 0;
  bool vtt_escapes = false;  // WebVTT escapes the text's own tags, so they come back as they were
};

// {y:X} styles one row, {Y:X} styles the whole line, and a colour's three digit pairs come out in
// reverse order, so $a0b1c2 becomes #c2b1a0.
const StyleCase kStyles[] = {
    {"Plain", "Hello", "Hello", nullptr},
    {"BarIsALineBreak", "Hello|World", "Hello\nWorld", nullptr},
    {"RowItalic", "{y:i}Hello|World", "<i>Hello</i>\nWorld", nullptr},
    {"EachRowItsOwn", "{y:i}A|{y:b}B", "<i>A</i>\n<b>B</b>", nullptr},
    {"WholeLine", "{Y:i}Hello|World", "<i>Hello\nWorld</i>", nullptr},
    {"WholeLineAroundARowCode", "{Y:u}{y:b}A|B", "<u><b>A</b>\nB</u>", nullptr},
    {"ColourBlueFirstBecomesRedFirst", "{c:$0000FF}red", "<font color=\"#FF0000\">red</font>", nullptr},
    {"ColourKeepsItsDigitsCase", "{C:$a0b1c2}x|y", "<font color=\"#c2b1a0\">x\ny</font>", nullptr},
    {"SeveralCodesOfARow", "{y:i}{y:b}{y:u}x", "<i><b><u>x</u></b></i>", nullptr},
    // One row: the whole line's code and the row's mean the same, and come back as the row's.
    {"WholeLineOfOneRow", "{Y:i}x", "<i>x</i>", "{y:i}x"},
    {"OtherCodesStay", "{s:12}{f:Arial}x", "{s:12}{f:Arial}x", nullptr, 2},
    {"ACodeInsideARowStays", "a{y:i}b", "a{y:i}b", nullptr, 1},
    {"AWholeLineCodeOnALaterRowStays", "a|{Y:i}b", "a\n{Y:i}b", nullptr, 1},
    {"CombinedCodesStay", "{y:b,i}x", "{y:b,i}x", nullptr, 1},
    {"BracesThatAreNoCode", "{hello} {1:2", "{hello} {1:2", nullptr},
    // The file's own tags mean nothing to a frame-based reader, but are tags in SubRip.
    {"TagsOfTheFrameFileComeBackAsCodes", "<i>x</i>", "<i>x</i>", "{y:i}x", 0, true},
    {"BytesAsTheyAre", "\xC3\xA9t\xC3\xA9 \x01\x7F\\N", "\xC3\xA9t\xC3\xA9 \x01\x7F\\N", nullptr},
};

class Styles : public ConvertFiles, public testing::WithParamInterface<StyleCase> {};

// The frame-rate line {1}{1}25 gives 25 fps, so {0}{25} spans 0 to 1 s. The way back passes kPal
// and "25" so that the frame-rate line is rebuilt the same.
TEST_P(Styles, ToSubRipAndBack) {
  const StyleCase& c = GetParam();
  const std::string srt = Run(Bytes("{1}{1}25\r\n{0}{25}") + c.frame_text + "\r\n", To(SubtitleKind::SubRip));
  EXPECT_EQ(srt, Crlf(std::string("1\n00:00:00,000 --> 00:00:01,000\n") + c.subrip + "\n\n"));
  const std::string back = Run(srt, To(SubtitleKind::FrameBased, kPal, "25"));
  EXPECT_EQ(back, std::string("{1}{1}25\r\n{0}{25}") + (c.back ? c.back : c.frame_text) + "\r\n");
}

TEST_P(Styles, ToWebVttAndBack) {
  const StyleCase& c = GetParam();
  const std::string vtt = Run(Bytes("{1}{1}25\r\n{0}{25}") + c.frame_text + "\r\n", To(SubtitleKind::WebVTT));
  // rfind at position 0 checks only that the file starts with this head. The cue text is left
  // unchecked because WebVTT may escape it.
  ASSERT_EQ(vtt.rfind(Crlf("WEBVTT\n\n00:00:00.000 --> 00:00:01.000\n"), 0), 0u) << vtt;
  const std::string back = Run(vtt, To(SubtitleKind::FrameBased, kPal, "25"));
  // Escaped tags are plain text to the reader on the way back, so they return exactly as the frame
  // text had them and c.back does not apply.
  EXPECT_EQ(back, std::string("{1}{1}25\r\n{0}{25}") + (c.back && !c.vtt_escapes ? c.back : c.frame_text) + "\r\n");
}

TEST_P(Styles, OtherCodesAreCounted) {
  const StyleCase& c = GetParam();
  Run(Bytes("{1}{1}25\r\n{0}{25}") + c.frame_text + "\r\n", To(SubtitleKind::SubRip));
  // Singular and plural differ, so the exact phrase for this count is built before searching.
  const std::string counted = std::to_string(c.other_codes) + (c.other_codes == 1 ? " other style code kept as it stands"
                                                                                   : " other style codes kept as they stand");
  EXPECT_EQ(outcome_.message.find(counted) != std::string::npos, c.other_codes != 0) << outcome_.message;
}

// The rows' names become the test names, so each must be unique and usable as a test name.
INSTANTIATE_TEST_SUITE_P(Table, Styles, testing::ValuesIn(kStyles),
                         [](const testing::TestParamInfo<StyleCase>& row) { return std::string(row.param.name); });

// What other programs write: tags in any case, colours with or without
// quotes, WebVTT's escapes, ASS/SSA's override codes.
TEST_F(ConvertFiles, TagsAndOverridesOfOtherWriters) {
  // Each text in a cue from 0 to 1 s.
  const std::string subrip = "1\n00:00:00,000 --> 00:00:01,000\n";
  // WebVTT allows times without hours; this head tests that short form.
  const std::string vtt = "WEBVTT\n\n00:00.000 --> 00:01.000\n";
  // Text follows the ninth comma of the Dialogue line; these cases have no Format line before it.
  const std::string ass = "[Events]\nDialogue: 0,0:00:00.00,0:00:01.00,,,0,0,0,,";
  struct {
    const char* name;
    // A reference to the local heads above, which outlive the cases.
    const std::string& head;
    const char* text;
    const char* line;  // the frame-based text that comes out
    std::int64_t other_codes;
  } const cases[] = {
      // A tag across two rows of three is neither a row's nor the whole line's.
      {"UpperCaseTags", subrip, "<I>a</I>\n<B>b\nc</B>", "{y:i}a|<B>b|c</B>", 2},
      {"FontWithoutQuotes", subrip, "<font color=#00ff00>g</font>", "{c:$00ff00}g", 0},
      {"NamedColourStays", subrip, "<font color=\"red\">r</font>", "<font color=\"red\">r</font>", 2},
      {"AssBlockInSubRipStays", subrip, "{\\an8}top", "{\\an8}top", 1},
      {"WholeAndRowTogether", subrip, "<i><b>a</b>\nb</i>", "{Y:i}{y:b}a|b", 0},
      {"CloseInsideIsNoWholeLine", subrip, "<i>a</i> <i>b\nc</i>", "<i>a</i> <i>b|c</i>", 4},
      {"VttEscapesAndVoices", vtt, "<v Anna>Tom &amp; Jerry &lt;3</v>", "<v Anna>Tom & Jerry <3</v>", 2},
      {"AssWholeLine", ass, "{\\i1}a\\Nb", "{Y:i}a|b", 0},
      {"AssRowSetAndReset", ass, "{\\b1}a{\\b0}\\Nb", "{y:b}a|b", 0},
      {"AssLastRow", ass, "a\\N{\\u1}{\\c&HFF&}b", "a|{y:u}{c:$0000FF}b", 0},
      {"AssChangedLaterStays", ass, "{\\i1}a\\Nb{\\i0}c", "{\\i1}a|b{\\i0}c", 2},
      {"AssOtherOverridesStay", ass, "{\\an8\\i1}a\\nb\\hc", "{\\an8\\i1}a\\nb\\hc", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case writes new.out again; the counts are then read from the message of that same run.
    EXPECT_EQ(Run(c.head + c.text + "\n", To(SubtitleKind::FrameBased, kPal, "25")),
              std::string("{1}{1}25\r\n{0}{25}") + c.line + "\r\n");
    const std::string counted = std::to_string(c.other_codes) + (c.other_codes == 1 ? " other style code kept as it stands"
                                                                                     : " other style codes kept as they stand");
    EXPECT_EQ(outcome_.message.find(counted) != std::string::npos, c.other_codes != 0) << outcome_.message;
  }
}

// Every frame comes back through SubRip and WebVTT at every rate: the file
// path of the exhaustive clock test in time_text_test.cpp.
TEST_F(ConvertFiles, FramesComeBackExactlyAtEveryRate) {
  // Whole, fractional and ratio rates, from 1 up to 1000 frames a second.
  const char* const rates[] = {"1", "23.976", "24", "25", "29.97", "30", "50", "59.94", "60", "119.88",
                               "144", "240", "2997/125", "7/3", "997", "999", "999999/1001", "1000"};
  std::string frames = "";
  // Cues start at every third frame from 0 to 2997 and last 2 frames. The last cue reaches frame
  // 2147483647, the largest 32-bit signed value, which at 1 fps is a time beyond 99 hours.
  for (std::int64_t f = 0; f < 3000; f += 3) frames += "{" + std::to_string(f) + "}{" + std::to_string(f + 2) + "}t\r\n";
  frames += "{2147483646}{2147483647}top\r\n";
  for (const char* rate_text : rates) {
    SCOPED_TRACE(rate_text);
    const std::string original = std::string("{1}{1}") + rate_text + "\r\n" + frames;
    // A timed file holds no rate, so the way back needs it. Giving rate_text as well makes the
    // frame-rate line match the original byte for byte.
    const std::optional<Rate> rate = ParseRate(rate_text);
    for (SubtitleKind via : {SubtitleKind::SubRip, SubtitleKind::WebVTT}) {
      // No --fps is given: the rate comes from the original's frame-rate line.
      const std::string timed = Run(original, To(via));
      EXPECT_EQ(Run(timed, To(SubtitleKind::FrameBased, rate, rate_text)), original);
    }
  }
}

TEST_F(ConvertFiles, MalformedLinesAndDamagedCuesAreReportedByLine) {
  // Leading blank lines, a blank line, a malformed line and frames that cannot be read.
  const std::string frames = Bytes("\r\n \r\n{10}{20}a\r\n\r\nbad\r\n{}{5}x\r\n{7}{9\r\n{30}{40}b\r\n");
  EXPECT_EQ(Run(frames, To(SubtitleKind::SubRip, kPal, "25")),
            Crlf("1\n00:00:00,400 --> 00:00:00,800\na\n\n2\n00:00:01,200 --> 00:00:01,600\nb\n\n"));
  // Each error is written as "Line N: " followed by the line as it stands, ending in CR LF.
  EXPECT_EQ(dir_.Read("krel_err.txt"),
            Bytes("Line 1: \r\nLine 2:  \r\nLine 4: \r\nLine 5: bad\r\nLine 6: {}{5}x\r\nLine 7: {7}{9\r\n"));
  EXPECT_EQ(outcome_.message.substr(0, outcome_.message.find("\r\nconverted")),
            dir_.Path("new.out") + " generated (6 errors found)\r\nCheck " + dir_.Path("krel_err.txt") +
                " for details.\r\nPlease correct the errors and then try again.");

  const std::string subrip = "1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\n00:00:0x,000 --> 00:00:04,000\nB\n\n"
                             "stray\n\n3\n00:00:05,000 --> 00:00:06,000\nC\n";
  EXPECT_EQ(Run(subrip, To(SubtitleKind::FrameBased, kPal, "25")),
            Bytes("{1}{1}25\r\n{25}{50}A\r\n{125}{150}C\r\n"));
  EXPECT_EQ(dir_.Read("krel_err.txt"), Bytes("Line 6: 00:00:0x,000 --> 00:00:04,000\r\nLine 9: stray\r\n"));
}

TEST_F(ConvertFiles, WhatIsWrittenAsItIsIsCounted) {
  // At 1 fps, frame 400000 is 111:06:40 and frame 300000 is 83:20:00. "a||b" holds an empty row,
  // cue 2 holds -->, and {5}{3} ends before it starts. Cue 3 starts before cue 2 and lies inside
  // it, as cue 2 lies inside cue 1: 2 overlaps.
  const std::string frames = Bytes("{1}{1}1\r\n{0}{400000}a||b\r\n{300000}{300001}-->\r\n{5}{3}back\r\n");
  EXPECT_EQ(Run(frames, To(SubtitleKind::SubRip)),
            Crlf("1\n00:00:00,000 --> 111:06:40,000\na\nb\n\n2\n83:20:00,000 --> 83:20:01,000\n-->\n\n"
                 "3\n00:00:05,000 --> 00:00:03,000\nback\n\n"));
  EXPECT_EQ(Notes(),
            "converted 3 cues from frame-based to SubRip at 1 fps, the rate of the frame-rate line\r\n"
            "2 cues overlap the cue before, written as they are\r\n"
            "1 cue starts before the cue before, written as it is\r\n"
            "1 cue ends before it starts, written as it is\r\n"
            "1 time beyond 99:59:59,999, written with more hour digits\r\n"
            "1 empty text row left out: an empty line would end the cue\r\n"
            "1 text row holds -->, which a reader may take for a time line");

  // Coordinates after the time line are a cue setting and are dropped. Cue 2 has no text and still
  // becomes a frame line, {75}{100}, with nothing after it.
  const std::string timed = "1\n00:00:01,000 --> 00:00:02,000 X1:1 X2:2 Y1:3 Y2:4\na|b\n\n2\n"
                            "00:00:03,000 --> 00:00:04,000\n\n";
  EXPECT_EQ(Run(timed, To(SubtitleKind::FrameBased, kPal, "25")), Bytes("{1}{1}25\r\n{25}{50}a|b\r\n{75}{100}\r\n"));
  EXPECT_EQ(Notes(),
            "converted 2 cues from SubRip to frame-based at 25 fps, the rate of --fps\r\n"
            "1 cue holds a |, which a frame-based file shows as a line break\r\n1 cue setting left out");
}

// 19 ms is 0.475 frames and goes down to 0; the BOM before WEBVTT is kept in the new file.
TEST_F(ConvertFiles, TheMarkTheRateAndStandardHalves) {
  // 1 ms at 25 fps is 0.025 frames; 20 ms is half a frame, which goes up.
  EXPECT_EQ(Run("\xEF\xBB\xBF" "WEBVTT\n\n00:00.019 --> 00:00.020\nA\n", To(SubtitleKind::FrameBased, kPal, "25.000")),
            "\xEF\xBB\xBF" + Bytes("{1}{1}25.000\r\n{0}{1}A\r\n"));
  // A frame-based file without a frame-rate line takes --fps; the line wins over it.
  EXPECT_EQ(Run(Bytes("{24}{48}a\r\n"), To(SubtitleKind::SubRip, Rate{24000, 1001})),
            Crlf("1\n00:00:01,001 --> 00:00:02,002\na\n\n"));
  EXPECT_NE(outcome_.message.find("at 24000/1001 fps, the rate of --fps"), std::string::npos);
  // The frame-rate line {0}{0}50 beats --fps 25: frame 50 falls at 1 s, not 2 s.
  EXPECT_EQ(Run(Bytes("{0}{0}50\r\n{50}{100}a\r\n"), To(SubtitleKind::SubRip, kPal)),
            Crlf("1\n00:00:01,000 --> 00:00:02,000\na\n\n"));
}

// Each refusal must leave neither the new file nor krel_err.txt behind; Run checks that.
TEST_F(ConvertFiles, RefusalsWriteNothing) {
  struct {
    const char* name;
    std::string original;
    ConvertRequest request;
    const char* reason;
  } const cases[] = {
      {"FramesToFrames", "{1}{1}25\n{1}{2}a\n", To(SubtitleKind::FrameBased, kPal, "25"),
       "the original is frame-based: convert makes SubRip or WebVTT of it, not a frame-based file"},
      {"SubRipToWebVtt", "1\n00:00:01,000 --> 00:00:02,000\nA\n", To(SubtitleKind::WebVTT),
       "the original is SubRip: convert makes a frame-based file of it, not WebVTT"},
      {"NoFpsForFrames", "1\n00:00:01,000 --> 00:00:02,000\nA\n", To(SubtitleKind::FrameBased),
       "a frame-based file needs a rate: give it with --fps"},
      {"NoRateForTimes", "{1}{2}a\n", To(SubtitleKind::SubRip),
       "the file has no frame-rate line: give its rate with --fps"},
      {"Empty", " \n", To(SubtitleKind::SubRip),
       "the original is not a subtitle file that Krel reads (SubRip, WebVTT, ASS/SSA or frame-based): it is empty"},
      {"NotSubtitles", "Hello\n", To(SubtitleKind::SubRip),
       "the original is not a subtitle file that Krel reads (SubRip, WebVTT, ASS/SSA or frame-based): line 1 is "
       "not a cue number, a SubRip time line, WEBVTT, an ASS/SSA section such as [Script Info] or a {start}{end} "
       "line"},
      {"Utf16", Bytes("\xFF\xFE" "1\0"), To(SubtitleKind::SubRip), "the original is UTF-16; save it as UTF-8 first"},
      {"PastTheTopFrame", "1\n00:00:01,000 --> 23860:55:46,000\nA\n", To(SubtitleKind::FrameBased, kPal, "25"),
       "line 1 would end at frame 2147483650"},
      // Not a single cue, not even a damaged one: nothing to convert.
      {"AssWithoutEvents", "[Script Info]\nScriptType: v4.00+\n\n[V4+ Styles]\nFormat: Name\nStyle: Default\n",
       To(SubtitleKind::FrameBased, kPal, "25"), "the original cannot be read as ASS/SSA: it ends at line 6 without a cue"},
      {"FramesWithOnlyTheFrameRateLine", "{1}{1}25\n", To(SubtitleKind::SubRip),
       "the original cannot be read as frame-based: it ends at line 1 without a cue"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Run(c.original, c.request), std::string("refused: ") + c.reason);
  }
  // Run always writes an original, so the empty path is checked by calling Convert directly,
  // through its refusal code.
  EXPECT_EQ(Convert("", dir_.Path("new.srt"), To(SubtitleKind::SubRip)).refusal, Refusal::EmptyOriginalPath);
}

// A null name leaves that side of the request as To set it.
ConvertRequest Encoded(ConvertRequest request, const char* from, const char* to) {
  if (from) request.from_encoding = from;
  if (to) request.to_encoding = to;
  return request;
}

#ifdef _WIN32
// Builds for Windows refuse any encoding, whether it is named as the source or as the target.
TEST_F(ConvertFiles, ABuildWithoutIconvConvertsNoEncodings) {
  EXPECT_EQ(Run(Bytes("{1}{1}25\r\n{1}{2}a\r\n"), Encoded(To(SubtitleKind::SubRip), "ISO-8859-2", nullptr)),
            "refused: this build converts no encodings");
  EXPECT_EQ(Run(Bytes("{1}{1}25\r\n{1}{2}a\r\n"), Encoded(To(SubtitleKind::SubRip), nullptr, "UTF-8")),
            "refused: this build converts no encodings");
}
#else
TEST_F(ConvertFiles, ALatin2FileToUtf8AndBackByteForByte) {
  // "ąćęłńóśźż|ĄĆ" in ISO-8859-2.
  const std::string latin2 = Bytes("{1}{1}25\r\n{25}{50}{y:i}\xB1\xE6\xEA\xB3\xF1\xF3\xB6\xBC\xBF|\xA1\xC6\r\n");
  const std::string srt = Run(latin2, Encoded(To(SubtitleKind::SubRip), "ISO-8859-2", nullptr));
  EXPECT_EQ(srt, Crlf("1\n00:00:01,000 --> 00:00:02,000\n<i>\xC4\x85\xC4\x87\xC4\x99\xC5\x82\xC5\x84\xC3\xB3\xC5\x9B"
                      "\xC5\xBA\xC5\xBC</i>\n\xC4\x84\xC4\x86\n\n"));
  EXPECT_NE(outcome_.message.find("\r\ntext converted from ISO-8859-2 to UTF-8"), std::string::npos);
  EXPECT_EQ(Run(srt, Encoded(To(SubtitleKind::FrameBased, kPal, "25"), nullptr, "ISO-8859-2")), latin2);
}

TEST_F(ConvertFiles, EncodingRefusalsNameTheLine) {
  const std::string utf8 = Bytes("1\n00:00:01,000 --> 00:00:02,000\nok\n\n2\n00:00:03,000 --> 00:00:04,000\nfine\n"
                                 "\xE2\x82\xAC uro\n");
  const ConvertRequest frames = To(SubtitleKind::FrameBased, kPal, "25");
  EXPECT_EQ(Run(utf8, Encoded(frames, nullptr, "ISO-8859-2")),
            "refused: line 8 cannot be converted from UTF-8 to ISO-8859-2");
  EXPECT_EQ(Run(Bytes("1\n00:00:01,000 --> 00:00:02,000\n\xFF\n"), Encoded(frames, "UTF-8", "ISO-8859-2")),
            "refused: line 3 is not UTF-8: byte 0xFF is no part of a UTF-8 character there");
  // An unknown encoding name is refused before any line is read.
  EXPECT_EQ(Run(utf8, Encoded(frames, "NO-SUCH-ENCODING", nullptr)),
            "refused: the system knows no encoding NO-SUCH-ENCODING");
  EXPECT_EQ(Run(utf8, Encoded(frames, nullptr, "UTF-16")),
            "refused: UTF-16 does not keep ASCII as it is, which the frames, times and codes of a subtitle file are "
            "written in");
  // The mark says UTF-8: it is left out of a new file in another encoding, and the message says so.
  EXPECT_EQ(Run("\xEF\xBB\xBF" + utf8.substr(0, 35), Encoded(frames, nullptr, "ISO-8859-2")),
            Bytes("{1}{1}25\r\n{25}{50}ok\r\n"));
  EXPECT_NE(outcome_.message.find("\r\nthe UTF-8 mark is left out: the new file is ISO-8859-2"), std::string::npos);
}

// Text said to be UTF-8, by either option, goes through as it stands: so
// each of its bytes is checked, and the first that is no part of a UTF-8
// character refuses the run, naming its line.
TEST_F(ConvertFiles, TextSaidToBeUtf8IsUtf8) {
  const ConvertRequest vtt = To(SubtitleKind::WebVTT), frames = To(SubtitleKind::FrameBased, kPal, "25");
  // Every reason below ends with this phrase; each names the lead byte of the bad sequence, not
  // the byte where it breaks off.
  const char* const no_part = " is no part of a UTF-8 character there";
  const struct {
    const char* name;
    std::string original;
    ConvertRequest request;
    std::string reason;
  } refused[] = {
      {"Latin1ToWebVtt", Bytes("{1}{1}25\r\n{25}{50}ok\r\n{50}{75}caf\xE9\r\n"), Encoded(vtt, "UTF-8", nullptr),
       "line 3 is not UTF-8: byte 0xE9"},
      {"TheNameInAnyCase", Bytes("{1}{1}25\r\n{50}{75}caf\xE9\r\n"), Encoded(vtt, "utf8", nullptr),
       "line 2 is not UTF-8: byte 0xE9"},
      {"ToUtf8Alone", Bytes("1\n00:00:01,000 --> 00:00:02,000\nok\n\xC3\n"), Encoded(frames, nullptr, "UTF-8"),
       "line 4 is not UTF-8: byte 0xC3"},
      {"AnAssDialogueLine",
       Bytes("[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
             "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,caf\xE9\n"),
       Encoded(frames, "UTF-8", "UTF-8"), "line 3 is not UTF-8: byte 0xE9"},
      {"Overlong", Bytes("{1}{1}25\r\n{1}{2}\xC0\xAF\r\n"), Encoded(vtt, "UTF-8", nullptr),
       "line 2 is not UTF-8: byte 0xC0"},
      {"ASurrogate", Bytes("{1}{1}25\r\n{1}{2}\xED\xA0\x80\r\n"), Encoded(vtt, "UTF-8", nullptr),
       "line 2 is not UTF-8: byte 0xED"},
      {"AboveU10FFFF", Bytes("{1}{1}25\r\n{1}{2}\xF4\x90\x80\x80\r\n"), Encoded(vtt, "UTF-8", nullptr),
       "line 2 is not UTF-8: byte 0xF4"},
      {"CutShort", Bytes("{1}{1}25\r\n{1}{2}ab\xE2\x82\r\n"), Encoded(vtt, "UTF-8", nullptr),
       "line 2 is not UTF-8: byte 0xE2"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Run(c.original, c.request), "refused: " + c.reason + no_part);
  }
  // UTF-8 of every length goes through byte for byte.
  EXPECT_EQ(Run(Bytes("{1}{1}25\r\n{25}{50}\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\r\n"), Encoded(vtt, "UTF-8", nullptr)),
            Crlf("WEBVTT\n\n00:00:01.000 --> 00:00:02.000\n\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\n\n"));
  // Naming UTF-8 on both sides still reports a conversion, even though the bytes pass unchanged.
  EXPECT_NE(outcome_.message.find("\r\ntext converted from UTF-8 to UTF-8"), std::string::npos);
}
#endif

}  // namespace
}  // namespace krel
