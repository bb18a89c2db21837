// The reference readers on small files: each format's variants, the kind
// told from the content, damaged cues, refusals, and the same cues through
// any line end, a UTF-8 mark, a missing last line end and any block size.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "bytes.h"
#include "expect_throw_msg.h"
#include "krel/line_reader.h"
#include "krel/messages.h"
#include "krel/subtitle_cues.h"
#include "krel/system_codes.h"
#include "temp_dir.h"

namespace krel {
namespace {

using test::Bytes;

// The fields of one read Cue that the tests compare: start and end in the reader's ticks, the line
// where the cue block begins (its number or identifier if it has one), its text lines and whether
// the text was cut; the defaulted == compares every field, so vectors of them work with EXPECT_EQ.
struct ReadCue {
  std::int64_t start = 0, end = 0, line = 0;
  std::vector<std::string> text;
  bool cut = false;
  friend bool operator==(const ReadCue&, const ReadCue&) = default;
};

// Lets gtest print a ReadCue in failure messages as {start, end, line N, text [..]} with ", cut"
// added when the text was cut.
void PrintTo(const ReadCue& cue, std::ostream* os) {
  *os << "{" << cue.start << ", " << cue.end << ", line " << cue.line << ", text";
  for (const std::string& line : cue.text) *os << " [" << line << "]";
  *os << (cue.cut ? ", cut}" : "}");
}

// Everything one pass over a file gathers; kind stays FrameBased only until ReadCues overwrites
// it.
struct Reading {
  std::string refusal;
  SubtitleKind kind = SubtitleKind::FrameBased;
  std::int64_t ticks_per_second = 0;
  std::vector<ReadCue> cues;
  CueCounts counts;
};

// Takes kind and ticks_per_second before the first cue, copies cues until Next gives null, then
// asks once more to require that the end stays the end; refusal and counts are taken last so they
// cover the whole file.
Reading ReadCues(CueReader& reader) {
  Reading reading;
  reading.kind = reader.kind();
  reading.ticks_per_second = reader.ticks_per_second();
  while (const Cue* cue = reader.Next())
    reading.cues.push_back({cue->start, cue->end, cue->line, {cue->text.begin(), cue->text.end()}, cue->text_cut});
  EXPECT_EQ(reader.Next(), nullptr) << "a cue after the end";
  reading.refusal = reader.refusal();
  reading.counts = reader.counts();
  return reading;
}

class CueFiles : public testing::Test {
 protected:
  // Reads through blocks of 1 and 7 bytes and the default; all must agree.
  // A long file adds nothing through 1-byte blocks but time.
  Reading Read(const std::string& bytes, std::optional<Rate> rate = std::nullopt,
               const char* name = "reference.srt") {
    // The same file is read once per block size, each time through its own CueReader.
    const std::string path = dir_.Write(name, bytes);
    Reading whole;
    for (std::size_t block : {LineReader::kDefaultBlockSize, std::size_t{7}, std::size_t{1}}) {
      // The 1-byte pass is skipped for files over 4096 bytes; break works because 1 is the last
      // size in the list.
      if (block == 1 && bytes.size() > 4096) break;
      // The CueReader takes the LineReader by unique_ptr, so each pass owns its own line reader.
      CueReader reader(std::make_unique<LineReader>(path, block), rate);
      Reading reading = ReadCues(reader);
      reader.Close();
      // The default block size comes first, so its reading is the one returned and the one the
      // smaller blocks are held to.
      if (block == LineReader::kDefaultBlockSize) {
        whole = reading;
        continue;
      }
      SCOPED_TRACE("block size " + std::to_string(block));
      // Only refusal, cues and the damaged count are compared across block sizes; kind, rate and
      // the other counts are checked on the default pass alone.
      EXPECT_EQ(reading.refusal, whole.refusal);
      EXPECT_EQ(reading.cues, whole.cues);
      EXPECT_EQ(reading.counts.damaged, whole.counts.damaged);
    }
    return whole;
  }
  test::TempDir dir_;
};

// Every fixture ends its lines with LF, the last one included.
struct FormatCase {
  const char* name;
  std::string bytes;
  std::optional<Rate> rate;
  SubtitleKind kind;
  std::int64_t ticks_per_second;
  std::vector<ReadCue> cues;
  // Both stay 0 when nothing is damaged; in SubRipDamagedTime one cue is damaged and its first
  // damaged line is 6, the line that should hold its time.
  std::int64_t damaged = 0;
  std::int64_t first_damaged_line = 0;
};

// Ticks are milliseconds for SubRip and WebVTT (1000 a second) and centiseconds for ASS/SSA (100);
// frame-based files tick at the rate's numerator with the denominator as one frame, so at 25 fps a
// frame is one tick. SubRipLenientTimeLine shows the fraction read as decimals: "1.5" gives 1500
// and "2,25" gives 2250, with the coordinates after the times ignored.
std::vector<FormatCase> FormatCases() {
  using K = SubtitleKind;
  return {
      {"SubRip", "1\n00:00:01,000 --> 00:00:02,000\nHello\nworld\n\n2\n00:00:03,500 --> 00:00:04,000\nBye\n",
       {}, K::SubRip, 1000, {{1000, 2000, 1, {"Hello", "world"}}, {3500, 4000, 6, {"Bye"}}}},
      {"SubRipLenientTimeLine", "1\n0:0:1.5-->0:0:2,25   X1:100 X2:200 Y1:1 Y2:2\n<i>A</i>\n", {}, K::SubRip, 1000,
       {{1500, 2250, 1, {"<i>A</i>"}}}},
      {"SubRipWithoutNumbers", "00:00:01,000 --> 00:00:02,000\nA\n\n00:00:03,000 --> 00:00:04,000\nB\n", {},
       K::SubRip, 1000, {{1000, 2000, 1, {"A"}}, {3000, 4000, 4, {"B"}}}},
      // The number before a time line belongs to the next cue, not to the text.
      {"SubRipMissingBlankLine", "1\n00:00:01,000 --> 00:00:02,000\nA\n2\n00:00:03,000 --> 00:00:04,000\nB\n", {},
       K::SubRip, 1000, {{1000, 2000, 1, {"A"}}, {3000, 4000, 4, {"B"}}}},
      {"SubRipNumberAsText", "1\n00:00:01,000 --> 00:00:02,000\n2\n\n", {}, K::SubRip, 1000,
       {{1000, 2000, 1, {"2"}}}},
      {"SubRipBlanksAndEmptyText",
       "\n \n1\n00:00:01,000 --> 00:00:02,000\n \t\n\n\n2\n00:00:03,000 --> 00:00:04,000\n  B  \n\n", {},
       K::SubRip, 1000, {{1000, 2000, 3, {}}, {3000, 4000, 8, {"  B  "}}}},
      {"SubRipBackwards", "1\n00:00:05,000 --> 00:00:04,000\nA\n", {}, K::SubRip, 1000, {{5000, 4000, 1, {"A"}}}},
      {"SubRipDamagedTime",
       "1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\n00:00:0x,000 --> 00:00:04,000\nB\n\n"
       "3\n00:00:05,000 --> 00:00:06,000\nC\n",
       {}, K::SubRip, 1000, {{1000, 2000, 1, {"A"}}, {5000, 6000, 9, {"C"}}}, 1, 6},
      {"SubRipNoTimeAfterNumber",
       "1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\nstray text\nmore\n\n3\n00:00:05,000 --> 00:00:06,000\nC\n", {},
       K::SubRip, 1000, {{1000, 2000, 1, {"A"}}, {5000, 6000, 9, {"C"}}}, 1, 6},
      {"SubRipLoneLine", "1\n00:00:01,000 --> 00:00:02,000\nA\n\nstray\n\n3\n00:00:05,000 --> 00:00:06,000\nC\n",
       {}, K::SubRip, 1000, {{1000, 2000, 1, {"A"}}, {5000, 6000, 7, {"C"}}}, 1, 5},
      // A damaged first cue is counted as a damaged later one is: the kind
      // comes from the first cue that reads.
      {"SubRipDamagedFirstTime",
       "1\n00:00:0x,000 --> 00:00:02,000\nA\n\n2\n00:00:03,000 --> 00:00:04,000\nB\n\n"
       "3\n00:00:05,000 --> 00:00:06,000\nC\n",
       {}, K::SubRip, 1000, {{3000, 4000, 5, {"B"}}, {5000, 6000, 9, {"C"}}}, 1, 2},
      {"SubRipNoTimeInTheFirstCue", "1\nHello\n\n2\n00:00:03,000 --> 00:00:04,000\nB\n", {}, K::SubRip, 1000,
       {{3000, 4000, 4, {"B"}}}, 1, 2},
      {"SubRipDamagedFirstTimeWithoutNumber",
       "00:00:01,000 --> 00:00:02\nA\n\n00:00:03,000 --> 00:00:04,000\nB\n", {}, K::SubRip, 1000,
       {{3000, 4000, 4, {"B"}}}, 1, 1},
      // Hours up to 999999999 with leading zeros of any count; later is damage.
      {"SubRipHoursUpToNineDigits",
       "1\n999999999:59:59,999 --> 0000000000001:00:00,000\nA\n\n2\n1000000000:00:00,000 --> 1000000000:00:01,000\n"
       "B\n",
       {}, K::SubRip, 1000, {{3599999999999999, 3600000, 1, {"A"}}}, 1, 6},

      {"WebVtt", "WEBVTT\n\n00:01.000 --> 00:02.000\nHello\n\n00:00:03.000 --> 00:00:04.000 align:start\nBye\n",
       {}, K::WebVTT, 1000, {{1000, 2000, 3, {"Hello"}}, {3000, 4000, 6, {"Bye"}}}},
      {"WebVttBlocksAndIdentifiers",
       "WEBVTT - a title\nKind: captions\n\nNOTE a comment\nover lines\n\nSTYLE\n::cue { color: red }\n\n"
       "REGION\nid:fred\n\nintro\n00:01.000 --> 00:02.000 region:fred\nHi\nthere\n\n7\n00:03.000 --> 00:04.000\nB\n",
       {}, K::WebVTT, 1000, {{1000, 2000, 13, {"Hi", "there"}}, {3000, 4000, 18, {"B"}}}},
      {"WebVttNoBlankLines", "WEBVTT\n00:01.000 --> 00:02.000\nA\n00:03.000 --> 00:04.000\nB\n", {}, K::WebVTT,
       1000, {{1000, 2000, 2, {"A"}}, {3000, 4000, 4, {"B"}}}},
      // Exactly half damaged is still read.
      {"WebVttHalfDamaged", "WEBVTT\n\n00:01.000 --> 00:02.000\nA\n\n00:03.000 --> soon\nB\n", {}, K::WebVTT, 1000,
       {{1000, 2000, 3, {"A"}}}, 1, 6},

      {"Ass",
       "[Script Info]\nTitle: x\nScriptType: v4.00+\n\n[V4+ Styles]\nFormat: Name, Fontname\nStyle: Default,Arial\n\n"
       "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
       "Dialogue: 0,0:00:01.00,0:00:02.50,Default,,0,0,0,,Hello, world\\Nagain\n"
       "Comment: 0,0:00:03.00,0:00:04.00,Default,,0,0,0,,not shown\n"
       "Dialogue: 1,0:00:05.00,0:00:06.00,Default,,0,0,0,,\n",
       {}, K::Ass, 100, {{100, 250, 11, {"Hello, world\\Nagain"}}, {500, 600, 13, {""}}}},
      {"SsaMarked",
       "[Script Info]\nScriptType: v4.00\n\n[Events]\n"
       "Format: Marked, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
       "Dialogue: Marked=0,0:00:01.00,0:00:02.00,*Default,NTP,0000,0000,0000,!Effect,Hi\n",
       {}, K::Ass, 100, {{100, 200, 6, {"Hi"}}}},
      {"AssOwnFieldOrder", "[Events]\nformat: End,Start , Text\nDialogue:0:00:02.00, 0:00:01.00 ,Hi, there\n", {},
       K::Ass, 100, {{100, 200, 3, {"Hi, there"}}}},
      {"AssWithoutFormatLine",
       "[Script Info]\n[Events]\nDialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,A\n"
       "Dialogue: 0,0:00:xx.00,0:00:03.00,Default,,0,0,0,,B\nDialogue: 0,0:00:04.00\n"
       "Dialogue: 0,1:00:00.00,1:00:01.00,Default,,0,0,0,,C\n",
       {}, K::Ass, 100, {{100, 200, 3, {"A"}}, {360000, 360100, 6, {"C"}}}, 2, 4},
      {"AssDialogueOutsideEvents",
       "[Script Info]\nDialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,no\n[EVENTS]\n"
       "Dialogue: 0,0:00:03.00,0:00:04.00,Default,,0,0,0,,yes\n[Fonts]\nDialogue: 0,0:00:05.00,0:00:06.00,,,,,,,no\n",
       {}, K::Ass, 100, {{300, 400, 4, {"yes"}}}},

      {"FrameRateLine", "{1}{1}25\n{100}{200}Hello|World\n{250}{300}\n", {}, K::FrameBased, 25,
       {{100, 200, 2, {"Hello|World"}}, {250, 300, 3, {""}}}},
      // A frame at 24000/1001 fps lasts 1001 ticks of 1/24000 s.
      {"FrameNtscRateLine", "{1}{1}23.976\n{24}{48}a\n", {}, K::FrameBased, 24000, {{24 * 1001, 48 * 1001, 2, {"a"}}}},
      {"FrameRateGiven", "{100}{200}a\n\n{0}{1}{y:i}b\n", Rate{30000, 1001}, K::FrameBased, 30000,
       {{100 * 1001, 200 * 1001, 1, {"a"}}, {0, 1001, 3, {"{y:i}b"}}}},
      {"FrameRateLineWinsOverTheGivenRate", "{1}{1}25\n{1}{2}a\n", Rate{24, 1}, K::FrameBased, 25, {{1, 2, 2, {"a"}}}},
      {"FrameDamagedLines", "{1}{1}25\n{10}{20}a\nbad\n{30}{40}b\n{}{5}c\n{50}{60}d\n{70}{80\n{90}{99}e\n", {},
       K::FrameBased, 25, {{10, 20, 2, {"a"}}, {30, 40, 4, {"b"}}, {50, 60, 6, {"d"}}, {90, 99, 8, {"e"}}}, 3, 3},
  };
}

// The four ways each fixture is rewritten before reading; the expected cues and line numbers stay
// the same under every one.
enum class Variant { Lf, CrLf, Utf8Mark, NoFinalLineEnd };

// CrLf turns each LF into CR LF, Utf8Mark puts the three-byte UTF-8 mark in front, and
// NoFinalLineEnd drops the last byte, which is the final LF every fixture ends with.
std::string Apply(Variant variant, std::string bytes) {
  switch (variant) {
    case Variant::Lf: break;
    case Variant::CrLf: {
      std::string crlf;
      for (char c : bytes) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
      return crlf;
    }
    case Variant::Utf8Mark: return "\xEF\xBB\xBF" + bytes;
    case Variant::NoFinalLineEnd: bytes.pop_back(); break;
  }
  return bytes;
}

// The parameter pairs one FormatCase with one Variant, and Combine runs every case under all four
// variants.
class Formats : public CueFiles, public testing::WithParamInterface<std::tuple<FormatCase, Variant>> {};

TEST_P(Formats, GiveEachCue) {
  const auto& [c, variant] = GetParam();
  const Reading reading = Read(Apply(variant, c.bytes), c.rate);
  EXPECT_EQ(reading.refusal, "");
  EXPECT_EQ(reading.kind, c.kind);
  EXPECT_EQ(reading.ticks_per_second, c.ticks_per_second);
  EXPECT_EQ(reading.cues, c.cues);
  // Damaged cues are left out of counts.cues, so it equals the number of cues returned.
  EXPECT_EQ(reading.counts.cues, static_cast<std::int64_t>(c.cues.size()));
  EXPECT_EQ(reading.counts.damaged, c.damaged);
  EXPECT_EQ(reading.counts.first_damaged_line, c.first_damaged_line);
}

// Gives names such as SubRip_CrLf; kVariants is indexed by the enum's value, so its order must
// follow Variant's declaration order.
std::string FormatRowName(const testing::TestParamInfo<Formats::ParamType>& row) {
  static const char* const kVariants[] = {"Lf", "CrLf", "Utf8Mark", "NoFinalLineEnd"};
  return std::string(std::get<0>(row.param).name) + "_" + kVariants[static_cast<int>(std::get<1>(row.param))];
}

INSTANTIATE_TEST_SUITE_P(Cases, Formats,
                         testing::Combine(testing::ValuesIn(FormatCases()),
                                          testing::Values(Variant::Lf, Variant::CrLf, Variant::Utf8Mark,
                                                          Variant::NoFinalLineEnd)),
                         FormatRowName);

// One file the reference readers must refuse, with the exact refusal text expected.
struct RefusalCase {
  const char* name;
  std::string bytes;
  std::optional<Rate> rate;
  std::string refusal;
};

// Prefix of every refusal for a file whose kind cannot be told; the reason follows the colon.
const std::string kNotSubtitle =
    "the reference is not a subtitle file that Krel reads (SubRip, WebVTT, ASS/SSA or frame-based): ";
// Follows "line N" when that line fits none of the shapes that start a subtitle file.
const std::string kNoneOfThem =
    " is not a cue number, a SubRip time line, WEBVTT, an ASS/SSA section such as [Script Info] or a {start}{end} line";

std::string kLoneCr(int line) {
  return "; line " + std::to_string(line) +
         " holds a CR that no LF follows, and lines that end in a CR alone are read as one: save the file with LF or CR "
         "LF line ends";
}

std::vector<RefusalCase> RefusalCases() {
  return {
      {"Empty", "", {}, kNotSubtitle + "it is empty"},
      {"OnlyBlankLines", "\xEF\xBB\xBF\n  \n\t\n", {}, kNotSubtitle + "it is empty"},
      {"Utf16LittleEndian", Bytes("\xFF\xFE" "1\0\n\0"), {}, "the reference is UTF-16; convert it to UTF-8 first"},
      {"Utf16BigEndian", Bytes("\xFE\xFF\0" "1\0\n"), {}, "the reference is UTF-16; convert it to UTF-8 first"},
      {"PlainText", "Hello\nworld\n", {}, kNotSubtitle + "line 1" + kNoneOfThem},
      {"TextAfterBlankLines", "\n \nHello\n", {}, kNotSubtitle + "line 3" + kNoneOfThem},
      {"VttTimeWithoutHeader", "00:01.000 --> 00:02.000\nA\n", {}, kNotSubtitle + "line 1" + kNoneOfThem},
      {"NumberWithoutTime", "\n1\nHello\n", {}, kNotSubtitle + "the number on line 2 is not followed by a SubRip time line"},
      {"NumberAtTheEnd", "1", {}, kNotSubtitle + "the number on line 1 is not followed by a SubRip time line"},
      {"FrameBasedWithoutRate", "{1}{2}a\n", {},
       "the reference is frame-based and has no frame-rate line: give --reference-fps"},
      {"AFrameRateLineWhoseRateCannotBeUsed", "{1}{1}25.0000000000\n{1}{2}a\n", {},
       "the reference's frame-rate line's rate 25.0000000000 has more than 9 digits after the decimal point"},
      {"FrameRateLineOnly", "{1}{1}25\n\n", {}, "the reference cannot be read as frame-based: it ends at line 2 without a cue"},
      {"VttWithoutCues", "WEBVTT\n\nNOTE nothing here\n", {},
       "the reference cannot be read as WebVTT: it ends at line 3 without a cue"},
      {"AssWithoutDialogue", "[Script Info]\nTitle: x\n", {},
       "the reference cannot be read as ASS/SSA: it ends at line 2 without a cue"},
      {"VttOnlyDamaged", "WEBVTT\n\n00:01.000 --> 00:0x.000\nA\n", {},
       "the reference cannot be read as WebVTT: line 3 holds no time"},
      {"SubRipMostlyDamaged",
       "1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\nB\n\n3\n00:00:05,000 -> 00:00:06,000\nC\n", {},
       "the reference cannot be read as SubRip: line 6 holds no time; 2 of its 3 cues are damaged"},
      {"AssMostlyDamaged",
       "[Events]\nDialogue: 0,0:00:01.00,0:00:02.00,,,0,0,0,,A\nDialogue: 0,0:00:01.000,0:00:02.00,,,0,0,0,,B\n"
       "Dialogue: 0\n",
       {}, "the reference cannot be read as ASS/SSA: line 3 holds no time; 2 of its 3 cues are damaged"},
      {"FrameMostlyDamaged", "{1}{1}25\n{1}{2}a\nx\n{}{2}y\n", {},
       "the reference cannot be read as frame-based: line 3 holds no frame numbers; 2 of its 3 cues are damaged"},
      // Line ends of CRs alone make one line, and the refusal says so.
      {"CrOnlyLineEnds", "1\r00:00:01,000 --> 00:00:02,000\rHello there\r\r2\r00:00:03,000 --> 00:00:04,000\rBye\r", {},
       kNotSubtitle + "line 1" + kNoneOfThem + kLoneCr(1)},
      {"ALoneCrAfterLines", "Hello\nthere\rworld\n", {}, kNotSubtitle + "line 1" + kNoneOfThem + kLoneCr(2)},
      {"CrOnlyAfterTheNumber", "1\n00:00:01,000 --> 00:00:02,000\rA\r\r2\r00:00:03,000 --> 00:00:04,000\rB\r", {},
       kNotSubtitle + "the number on line 1 is not followed by a SubRip time line" + kLoneCr(2)},
      // The kind comes from the lines that start in the first 64 KiB.
      {"OnlyBlanksInTheFirst64KiB", std::string(70000, '\n') + "1\n00:00:01,000 --> 00:00:02,000\nA\n", {},
       kNotSubtitle + "its first 65536 bytes, up to line 65536, hold only blank lines"},
      {"NoTimeReadInTheFirst64KiB",
       "1\n00:00:0x,000 --> 00:00:02,000\n" + std::string(70000, 'x') + "\n\n2\n00:00:03,000 --> 00:00:04,000\nB\n",
       {}, kNotSubtitle + "the number on line 1 is not followed by a SubRip time line"},
      {"AFirstLineLongerThanAnyLine", std::string(kLongestLine + 1, 'x'), {},
       kNotSubtitle + "line 1 is longer than the 1048576 bytes a line may hold"},
  };
}

class Refusals : public CueFiles, public testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusals, SayWhy) {
  const RefusalCase& c = GetParam();
  const Reading reading = Read(c.bytes, c.rate);
  EXPECT_EQ(reading.refusal, c.refusal);
  // The same file, which Read wrote under its default name reference.srt, must be refused with the
  // same text by ReadReference as by CueReader.
  const ReferenceTimeline reference = ReadReference(dir_.Path("reference.srt"), c.rate);
  EXPECT_EQ(reference.refusal, c.refusal);
}

INSTANTIATE_TEST_SUITE_P(Cases, Refusals, testing::ValuesIn(RefusalCases()),
                         [](const testing::TestParamInfo<RefusalCase>& row) { return std::string(row.param.name); });

TEST_F(CueFiles, TheKindComesFromTheContentNotTheName) {
  const std::string vtt = "WEBVTT\n\n00:01.000 --> 00:02.000\nA\n";
  const std::string srt = "1\n00:00:01,000 --> 00:00:02,000\nA\n";
  // Each file is given a name whose extension belongs to another kind, and the kind still follows
  // the content.
  EXPECT_EQ(Read(vtt, {}, "film.srt").kind, SubtitleKind::WebVTT);
  EXPECT_EQ(Read(srt, {}, "film.vtt").kind, SubtitleKind::SubRip);
  EXPECT_EQ(Read("[Script Info]\n[Events]\nDialogue: 0,0:00:01.00,0:00:02.00,,,0,0,0,,A\n", {}, "film.sub").kind,
            SubtitleKind::Ass);
  EXPECT_EQ(Read("{1}{1}25\n{1}{2}A\n", {}, "film.ass").kind, SubtitleKind::FrameBased);
}

TEST_F(CueFiles, TheTimelineHoldsEveryCueInExactTicks) {
  const ReferenceTimeline reference = ReadReference(
      dir_.Write("film.sub", "{1}{1}24000/1001\n{10}{20}a\n{30}{25}backwards\nbad\n{40}{50}b\n"), Rate{25, 1});
  EXPECT_EQ(reference.refusal, std::nullopt);
  EXPECT_EQ(reference.kind, SubtitleKind::FrameBased);
  EXPECT_EQ(reference.rate, (Rate{24000, 1001}));
  EXPECT_EQ(reference.rate_source, RateSource::FrameRateLine);
  EXPECT_EQ(reference.timeline.ticks_per_second, 24000);
  EXPECT_EQ(reference.timeline.spans,
            (std::vector<Span>{{10010, 20020}, {30030, 25025}, {40040, 50050}}));
  EXPECT_EQ(reference.counts.cues, 3);
  EXPECT_EQ(reference.counts.backwards, 1);
  EXPECT_EQ(reference.counts.damaged, 1);
  EXPECT_EQ(reference.counts.first_damaged_line, 4);

  // Without a rate line the given rate is used, and at 25/1 each frame is one tick, so the span
  // equals the frame numbers.
  const ReferenceTimeline given = ReadReference(dir_.Write("given.sub", "{10}{20}a\n"), Rate{25, 1});
  EXPECT_EQ(given.rate_source, RateSource::Given);
  EXPECT_EQ(given.timeline.spans, (std::vector<Span>{{10, 20}}));
}

// A text longer than the limit keeps the lines that fit, and the next cue
// is read whole again.
TEST_F(CueFiles, ALongTextIsCut) {
  const std::string line(99, 'x');  // 100 bytes a line with its count
  std::string bytes = "1\n00:00:01,000 --> 00:00:02,000\n";
  for (int i = 0; i < 1000; ++i) bytes += line + "\n";
  // The second cue's single line is exactly kMaxCueText bytes and is not kept, so that cue keeps
  // no text but is marked cut.
  bytes += "\n2\n00:00:03,000 --> 00:00:04,000\n" + std::string(kMaxCueText, 'y') + "\n\n3\n00:00:05,000 --> 00:00:06,000\nC\n";
  const Reading reading = Read(bytes);
  ASSERT_EQ(reading.cues.size(), 3u);
  EXPECT_TRUE(reading.cues[0].cut);
  // Of the first cue's 1000 lines only kMaxCueText / 100 are kept, and the last kept one is whole,
  // so lines are kept or dropped whole.
  EXPECT_EQ(reading.cues[0].text.size(), kMaxCueText / 100);
  EXPECT_EQ(reading.cues[0].text.back(), line);
  EXPECT_TRUE(reading.cues[1].cut);
  EXPECT_TRUE(reading.cues[1].text.empty());
  EXPECT_EQ(reading.cues[2], (ReadCue{5000, 6000, 1008, {"C"}}));
  EXPECT_EQ(reading.counts.texts_cut, 2);
}

TEST_F(CueFiles, AReferenceOfTooManyCuesIsRefused) {
  std::string bytes = "{1}{1}25\n";
  for (std::int64_t i = 0; i <= kMaxReferenceCues; ++i) bytes += "{0}{1}\n";
  const ReferenceTimeline reference = ReadReference(dir_.Write("many.sub", bytes), std::nullopt);
  EXPECT_EQ(reference.refusal, "the reference holds more than 1000000 cues: line 1000002 starts one more");
}

// Read as convert's original, every damaged line is told with its text, a
// frame-based file keeps the line rule (blank lines break it), and damage
// never refuses the file.
TEST_F(CueFiles, AnOriginalTellsEachDamagedLine) {
  // Records each Damaged call as "line:text", in the order the reader reports them.
  struct Told final : DamageSink {
    std::vector<std::string> lines;
    void Damaged(std::int64_t line, std::string_view text) override {
      lines.push_back(std::to_string(line) + ":" + std::string(text));
    }
  };
  struct {
    const char* name;
    std::string bytes;
    std::vector<std::string> told;
  } const cases[] = {
      {"FrameBlankLinesAndMalformed", "\n \n{1}{2}a\n\nbad\n{}{3}b\n{4}{5}c\n", {"1:", "2: ", "4:", "5:bad", "6:{}{3}b"}},
      {"SubRipLoneLineAndBadTime",
       "1\n00:00:01,000 --> 00:00:02,000\nA\n\nstray\n\n2\n00:00:0x,000 --> 00:00:04,000\nB\n\n2\nno time\n",
       {"5:stray", "8:00:00:0x,000 --> 00:00:04,000", "12:no time"}},
      {"AssDialogue", "[Events]\nDialogue: 0,0:00:0x.00,0:00:02.00,,,0,0,0,,A\n", {"2:Dialogue: 0,0:00:0x.00,0:00:02.00,,,0,0,0,,A"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Told told;
    // The role is Original and told receives each damaged line; a rate is given because the
    // frame-based row has no rate line.
    CueReader reader(dir_.Write("original", c.bytes), Rate{25, 1}, CueRole::Original, &told);
    Reading reading = ReadCues(reader);
    EXPECT_EQ(reading.refusal, "");  // more damaged cues than read ones, and still read
    EXPECT_EQ(told.lines, c.told);
    // The damaged count equals the number of told lines, so each damaged line is told once.
    EXPECT_EQ(reading.counts.damaged, static_cast<std::int64_t>(c.told.size()));
  }
  // Without a rate line or a given rate, an original is refused naming --fps, and the refusal is
  // there right after construction, before any Next.
  CueReader no_rate(dir_.Write("bare", "{1}{2}a\n"), std::nullopt, CueRole::Original);
  EXPECT_EQ(no_rate.refusal(), "the file has no frame-rate line: give its rate with --fps");
  // The same empty-file refusal as a reference's, with "the original" in place of "the reference".
  CueReader empty(dir_.Write("empty", "\n"), std::nullopt, CueRole::Original);
  EXPECT_EQ(empty.refusal(), "the original is not a subtitle file that Krel reads (SubRip, WebVTT, ASS/SSA or "
                             "frame-based): it is empty");
}

TEST_F(CueFiles, TheTextLineTheSettingsAndTheMark) {
  CueReader reader(dir_.Write("marked.vtt", "\xEF\xBB\xBFWEBVTT\n\nid\n00:01.000 --> 00:02.000 line:0\nA\nB\n\n"
                                            "00:03.000 --> 00:04.000\nC\n"),
                   std::nullopt);
  EXPECT_TRUE(reader.utf8_mark());
  const Cue* first = reader.Next();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->line, 3);
  EXPECT_EQ(first->text_line, 5);
  EXPECT_TRUE(first->settings);
  const Cue* second = reader.Next();
  ASSERT_NE(second, nullptr);
  // The second cue's time line is 8 with no settings after it, and its text starts on 9.
  EXPECT_EQ(second->text_line, 9);
  EXPECT_FALSE(second->settings);
  CueReader plain(dir_.Write("plain.srt", "1\n00:00:01,000 --> 00:00:02,000\nA\n"), std::nullopt);
  EXPECT_FALSE(plain.utf8_mark());
}

// After the kind is told, a line longer than kLongestLine is refused by its
// number; one of exactly that length is read, whatever its line end.
TEST_F(CueFiles, ALineLongerThanTheLongestIsRefusedByItsNumber) {
  for (const char* end : {"\n", "\r\n"}) {
    SCOPED_TRACE(end[0] == '\r' ? "CR LF" : "LF");
    // Exactly kLongestLine bytes: the six bytes "{3}{4}" plus kLongestLine - 6.
    const std::string longest = "{3}{4}" + std::string(kLongestLine - 6, 'x');
    // The fourth line is "{5}{6}" plus kLongestLine - 5 bytes, one byte over; the CR in the CR LF
    // run is not counted toward a line's length.
    const std::string bytes = std::string("{1}{1}25") + end + "{1}{2}a" + end + longest + end + "{5}{6}" +
                              std::string(kLongestLine - 5, 'y') + end;
    CueReader reader(dir_.Write("long.sub", bytes), std::nullopt);
    ASSERT_NE(reader.Next(), nullptr);
    const Cue* at_the_limit = reader.Next();
    ASSERT_NE(at_the_limit, nullptr);
    EXPECT_EQ(at_the_limit->text.front().size(), kLongestLine - 6);
    // Once reading has begun, the long line throws ELineTooLong from Next rather than setting a
    // refusal.
    EXPECT_THROW_MSG(reader.Next(), ELineTooLong, "line 4 is longer than the 1048576 bytes a line may hold");
  }
  // An original's first line: no kind, and the same refusal.
  EXPECT_THROW_MSG(CueReader(dir_.Write("endless.srt", std::string(3 << 20, '\0')), std::nullopt, CueRole::Original),
                   ELineTooLong, "line 1 is longer than the 1048576 bytes a line may hold");
}

TEST_F(CueFiles, AMissingFileFails) {
  // A path that does not exist fails as an I/O error carrying code::kFileNotFound.
  EXPECT_IO_ERROR(ReadReference(dir_.Path("missing.srt"), std::nullopt), code::kFileNotFound, "File not found");
}

}  // namespace
}  // namespace krel
