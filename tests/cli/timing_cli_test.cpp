// The timing commands through the real executable: their command lines,
// standard streams for both ends, refusals and info.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "bytes.h"
#include "json_reader.h"
#include "run_cli.h"
#include "temp_dir.h"

namespace krel::test {
namespace {

// Only the directory is shared; tests that use relative names open their own CurrentDirScope.
class TimingCli : public testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(TimingCli, WrongCommandLinesAreUsageErrors) {
  // Write returns the file's full path, so the command lines below do not depend on the current
  // directory.
  const std::string original = dir_.Write("film.sub", "{10}{20}x\r\n");
  const std::string new_path = dir_.Path("new.sub");
  const std::vector<Args> cases = {
      {"shift"},
      {"shift", original, new_path},
      {"shift", original, new_path, "5", "extra"},
      {"shift", original, new_path, "5", "--lines"},          // a value is missing
      {"shift", original, new_path, "5", "--lines", "0-3"},   // lines count from 1
      {"shift", original, new_path, "5", "--lines", "5-3"},
      {"shift", original, new_path, "5", "--lines=-"},
      {"shift", original, new_path, "5", "--frames", "1-2147483648"},
      {"shift", original, new_path, "5", "--lines", "1-", "--lines", "2-"},
      {"shift", original, new_path, "5", "--clamp=yes"},
      {"shift", original, new_path, "5", "--json"},
      {"shift", original, new_path, "5", "-l", "3"},  // no short options: -l is an argument too many
      {"shift", original, new_path, "1.5"},
      {"shift", original, new_path, "2147483648"},
      {"fps", original, new_path, "25", "0"},
      {"fps", original, new_path, "1001", "25"},
      {"fps", original, new_path, "25", "header"},  // only FROM-RATE may be header
      {"fps", original, new_path, "25", "23.976", "--clamp"},
      {"sync", original, new_path, "1=5", "2"},
      {"sync", original, new_path, "0=5", "2=9"},
      {"sync", original, new_path, "1=-5", "2=9"},
      {"sync", original, new_path, "1=5", "2=2147483648"},
      {"sync", original, new_path, "1-2=5", "3=9"},
      {"shift", original, new_path, "2.5"},      // a time needs its s
      {"shift", original, new_path, "0:60:00"},
      {"shift", original, new_path, "5", "--times", "2s-1s"},  // FROM after TO
      {"shift", original, new_path, "5", "--times", "-"},
      {"shift", original, new_path, "5", "--times", "-1s-2s"},  // a time in a range has no sign
      {"shift", original, new_path, "1s", "--fps", "0"},
      {"fps", original, new_path, "25", "24", "--fps", "25"},  // fps takes times at FROM-RATE
      {"sync", original, new_path, "1=-1s", "2=9"},
      {"sync", original, new_path, "1=1.5", "2=9"},
      {"info"},
      {"info", original, "--fps", "0"},
      {"info", original, "--list", "all"},
      {"info", original, original},
  };
  // Every usage error of these commands prints the shared usage, which holds the shift line, so
  // one expected line serves all the cases.
  ExpectUsageErrors(cases, "Usage: krel-cli shift");
  EXPECT_FALSE(dir_.Exists("new.sub"));
}

TEST_F(TimingCli, OptionsStandAnywhereAndADoubleDashEndsThem) {
  // A name that starts with "--" is only reachable as an original after a "--".
  dir_.Write("--odd.sub", Bytes("{10}{20}a\r\n{30}{40}b\r\n"));
  CurrentDirScope cwd(dir_.path());
  // Without the "--" the name of the original would read as an option.
  EXPECT_EQ(RunCli({"shift", "--odd.sub", "new.sub", "-5"}).status, kUsage);
  CliRun first = RunCli({"shift", "--lines=2-", "--", "--odd.sub", "new.sub", "-5"});
  EXPECT_EQ(first.status, kMessage) << first.err;
  EXPECT_EQ(dir_.Read("new.sub"), Bytes("{10}{20}a\r\n{25}{35}b\r\n"));
  CliRun second = RunCli({"shift", "new.sub", "--clamp", "again.sub", "-30", "--lines", "-1"});
  EXPECT_EQ(second.status, kMessage) << second.err;
  EXPECT_EQ(second.out, "again.sub generated\r\n1 lines not selected, written unchanged\r\n2 frame numbers clamped\n");
  EXPECT_EQ(dir_.Read("again.sub"), Bytes("{0}{0}a\r\n{25}{35}b\r\n"));
}

TEST_F(TimingCli, TimesWhereFramesAreTaken) {
  const std::string original = dir_.Write("film.sub", Bytes("{1}{1}25\r\n{250}{300}a\r\n{1000}{1100}b\r\n"));
  CurrentDirScope cwd(dir_.path());
  // At 25 fps, -2.5 s is 62.5 frames, given as -62 (-2.480 s); --times 0:00:20- selects starts
  // from frame 500, so the cue at 250 is left and {1000}{1100} becomes {938}{1038}.
  CliRun shift = RunCli({"shift", "film.sub", "new.sub", "-2.5s", "--times", "0:00:20-"});
  EXPECT_EQ(shift.status, kMessage) << shift.err;
  EXPECT_EQ(shift.out,
            "new.sub generated\r\n1 lines not selected, written unchanged\r\n"
            "-2.5s is -62 frames at 25 fps, -2.480 s\r\n0:00:20 is frame 500 at 25 fps\n");
  EXPECT_EQ(dir_.Read("new.sub"), Bytes("{1}{1}25\r\n{250}{300}a\r\n{938}{1038}b\r\n"));
  CliRun sync = RunCli({"sync", "film.sub", "synced.sub", "2=10s", "3=0:00:40.000"});
  EXPECT_EQ(sync.status, kMessage) << sync.err;
  EXPECT_EQ(dir_.Read("synced.sub"), Bytes("{1}{1}25\r\n{250}{300}a\r\n{1000}{1100}b\r\n"));
  dir_.Write("bare.sub", Bytes("{250}{300}a\r\n"));
  // A time with no frame-rate line to convert it is refused until --fps gives the rate.
  EXPECT_EQ(RunCli({"shift", "bare.sub", "new.sub", "1s"}).err,
            "krel-cli: refused: the file has no frame-rate line: give its rate with --fps\n");
  // At --fps 50, 1 s is 50 frames: {250}{300} becomes {300}{350}.
  CliRun fps = RunCli({"shift", "bare.sub", "new.sub", "1s", "--fps", "50"});
  EXPECT_EQ(fps.status, kMessage) << fps.err;
  EXPECT_EQ(dir_.Read("new.sub"), Bytes("{300}{350}a\r\n"));
}

TEST_F(TimingCli, KeepMalformedKeepsTheLineNumbersOfTheReport) {
  dir_.Write("film.sub", Bytes("{10}{20}a\r\nbad\r\n{30}{40}b\r\n"));
  CurrentDirScope cwd(dir_.path());
  // sync with 1=15 and 3=35 maps starts 10 and 30 by an offset of 5 at scale 1, so both commands
  // must give the same file.
  for (const Args& args : {Args{"shift", "film.sub", "new.sub", "5", "--keep-malformed"},
                           Args{"sync", "film.sub", "new.sub", "1=15", "3=35", "--keep-malformed"}}) {
    SCOPED_TRACE(args[0]);
    CliRun run = RunCli(args);
    EXPECT_EQ(run.status, kMessage) << run.err;
    EXPECT_EQ(dir_.Read("new.sub"), Bytes("{15}{25}a\r\nbad\r\n{35}{45}b\r\n"));
    EXPECT_EQ(dir_.Read("krel_err.txt"), "Line 2: bad\r\n");
  }
}

TEST_F(TimingCli, TidyTellsEveryChange) {
  dir_.Write("film.sub", Bytes("{1}{1}25\r\n{100}{210}a\r\n{200}{205}b\r\n"));
  CurrentDirScope cwd(dir_.path());
  // --min-gap takes frames only, so 1s is refused; a duration may not be negative, 2.5 without its
  // s is no time, and merge is no overlap rule.
  ExpectUsageErrors({{"tidy", "film.sub"},
                     {"tidy", "film.sub", "new.sub", "--min-gap", "-1"},
                     {"tidy", "film.sub", "new.sub", "--min-gap", "1s"},
                     {"tidy", "film.sub", "new.sub", "--min-duration", "-2s"},
                     {"tidy", "film.sub", "new.sub", "--max-duration", "2.5"},
                     {"tidy", "film.sub", "new.sub", "--overlaps", "merge"}},
                    "Usage: krel-cli shift");
  // a ends at 210, past b's start at 200; a gap of 2 frames moves its end to 198. b lasts 5
  // frames, under the 25 of one second at 25 fps, so its end goes from 205 to 225.
  CliRun run = RunCli({"tidy", "film.sub", "new.sub", "--min-gap", "2", "--min-duration", "0:00:01"});
  EXPECT_EQ(run.status, kMessage) << run.err;
  EXPECT_EQ(run.out,
            "new.sub generated\r\n1 end moved earlier for an overlap\r\n"
            "1 end moved later for a minimum duration of 25 frames\r\n0:00:01 is 25 frames at 25 fps\n");
  EXPECT_EQ(dir_.Read("new.sub"), Bytes("{1}{1}25\r\n{100}{198}a\r\n{200}{225}b\r\n"));

  // With the new file on standard output the JSON report goes to standard error; --overlaps keep
  // changes nothing, and no duration rule is given, so the bytes come out as they went in.
  CliRun json = RunCli({"tidy", "-", "-", "--overlaps", "keep", "--json"}, "", dir_.Path("film.sub"));
  EXPECT_EQ(json.status, kMessage) << json.err;
  EXPECT_EQ(json.out, Bytes("{1}{1}25\r\n{100}{210}a\r\n{200}{205}b\r\n"));
  const std::optional<Json> object = ParseJson(json.err);
  ASSERT_TRUE(object) << json.err;
  EXPECT_TRUE((*object)["written"].Bool());
  EXPECT_EQ((*object)["counts"]["overlaps_kept"].Number(), 1);
  EXPECT_TRUE((*object)["changes"].Array().empty());
  EXPECT_EQ((*object)["rules"]["overlaps"].String(), "keep");
}

// Every --json is UTF-8 and loses no byte: in a text or a path in another
// encoding each byte that is no part of a UTF-8 character is \udcNN, which
// the strict reader (UTF-8 only) gives back as the byte, and jq reads.
TEST_F(TimingCli, JsonIsUtf8AndLosesNoByte) {
  CurrentDirScope cwd(dir_.path());
  const std::string latin1 = "{100}{210}caf\xE9 cr\xE8me";
  // The second cue is valid UTF-8, with a four-byte character, and must pass through unescaped.
  dir_.Write("film.sub", "{1}{1}25\r\n" + latin1 + "\r\n{200}{205}\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80\r\n");
  // Both names hold bytes that are not UTF-8, to test paths as well as texts.
  const std::string new_name = "n\xE9w.sub", reference = "r\xE9\xFF.srt";
  dir_.Write(reference, "1\n00:00:04,000 --> 00:00:08,400\nx\n\n2\n00:00:08,000 --> 00:00:08,200\ny\n\n");
  const struct {
    const char* name;
    Args args;
    // The strings that must come back byte for byte: members, then the value.
    std::vector<std::pair<std::vector<std::string>, std::string>> strings;
  } cases[] = {
      {"InfoList",
       {"info", "film.sub", "--list", "longest", "--json"},
       {{{"lines", "0", "text"}, latin1}, {{"lines", "1", "text"}, "{200}{205}\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80"}}},
      {"TidyNewPath", {"tidy", "film.sub", new_name, "--json"}, {{{"new"}, new_name}}},
      {"AlignBothPaths",
       {"align", "film.sub", new_name, reference, "--force", "--json"},
       {{{"new"}, new_name}, {{"reference", "path"}, reference}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CliRun run = RunCli(c.args);
    EXPECT_EQ(run.status, kMessage) << run.err;
    const std::optional<Json> json = ParseJson(run.out);
    ASSERT_TRUE(json) << run.out;
    for (const auto& [members, value] : c.strings) {
      const Json* at = &*json;
      // A member that starts with a digit indexes an array, any other names an object member.
      for (const std::string& member : members)
        at = std::isdigit(static_cast<unsigned char>(member[0])) ? &at->Array().at(std::stoul(member)) : &(*at)[member];
      EXPECT_EQ(at->String(), value);
    }
    // Every case holds the byte E9 somewhere in its output, so its escape must appear.
    EXPECT_NE(run.out.find("\\udce9"), std::string::npos) << run.out;
  }
  // jq -e fails when the result is null or false, so a member that is missing or fails to parse
  // makes the status nonzero.
  const CliRun jq = RunShell("krel-cli info film.sub --list longest --json | jq -e -r '.lines[0].text'");
  EXPECT_EQ(jq.status, 0) << jq.err;
  // The first 13 bytes are the ASCII part of the text, the same in any reading of the escaped
  // bytes that follow.
  EXPECT_EQ(jq.out.substr(0, 13), "{100}{210}caf");
}

TEST_F(TimingCli, ConvertTakesItsTargetFromToOrTheName) {
  dir_.Write("film.sub", Bytes("{1}{1}25\r\n{25}{50}{y:i}Hi|there\r\n"));
  CurrentDirScope cwd(dir_.path());
  // The target comes from --to or the extension: .out names no format, and "-" has none; the other
  // cases refuse an unknown format, an empty encoding, an encoding with vtt and a zero rate.
  ExpectUsageErrors({{"convert", "film.sub", "film.out"},
                     {"convert", "film.sub", "-"},
                     {"convert", "film.sub", "film.srt", "--to", "ass"},
                     {"convert", "film.sub", "film.srt", "--from-encoding="},
                     {"convert", "film.sub", "film.vtt", "--to-encoding", "ISO-8859-2"},
                     {"convert", "film.sub", "film.srt", "--fps", "0"}},
                    "Usage: krel-cli shift");
  // The extension is matched whatever its case; at 25 fps frames 25 and 50 are 1 s and 2 s, {y:i}
  // becomes <i> and | a line break.
  CliRun srt = RunCli({"convert", "film.sub", "FILM.SRT"});
  EXPECT_EQ(srt.status, kMessage) << srt.err;
  EXPECT_EQ(srt.out, "FILM.SRT generated\r\nconverted 1 cue from frame-based to SubRip at 25 fps, the rate of the "
                     "frame-rate line\n");
  EXPECT_EQ(dir_.Read("FILM.SRT"), Bytes("1\r\n00:00:01,000 --> 00:00:02,000\r\n<i>Hi</i>\r\nthere\r\n\r\n"));
  // From standard input to standard output, the message on standard error.
  CliRun back = RunCli({"convert", "-", "-", "--to", "sub", "--fps", "25"}, "", dir_.Path("FILM.SRT"));
  EXPECT_EQ(back.status, kMessage) << back.err;
  EXPECT_EQ(back.out, Bytes("{1}{1}25\r\n{25}{50}{y:i}Hi|there\r\n"));
  // rfind at position 0 tests that the message starts standard error.
  EXPECT_EQ(back.err.rfind("standard output generated\r\n", 0), 0u) << back.err;
  // convert makes SubRip only from a frame-based file, so a SubRip original is refused with no new
  // file made.
  CliRun refused = RunCli({"convert", "FILM.SRT", "again.srt"});
  EXPECT_EQ(refused.status, kRefused);
  EXPECT_EQ(refused.err, "krel-cli: refused: the original is SubRip: convert makes a frame-based file of it, not SubRip\n");
  EXPECT_FALSE(dir_.Exists("again.srt"));
}

TEST_F(TimingCli, RefusedSaysWhyWithNothingWritten) {
  const std::string original = dir_.Write("film.sub", Bytes("{100}{200}a\r\n{10}{20}b\r\n"));
  const std::string new_path = dir_.Path("new.sub");
  struct {
    Args args;
    const char* err;
  } const cases[] = {
      {{"shift", original, new_path, "-40"}, "krel-cli: refused: line 2 would start at frame -30\n"},
      {{"shift", original, new_path, "0"}, "krel-cli: refused: the frame offset is 0\n"},
      {{"shift", "", new_path, "5"}, "krel-cli: refused: the original path is empty\n"},
      {{"fps", original, new_path, "header", "25"}, "krel-cli: refused: the file has no frame-rate line\n"},
      {{"sync", original, new_path, "1=5", "3=9"}, "krel-cli: refused: the file has 2 lines, so it has no line 3\n"},
      {{"info", ""}, "krel-cli: refused: the original path is empty\n"},
      {{"info", "", "--list", "malformed"}, "krel-cli: refused: the original path is empty\n"},
      {{"tidy", "", new_path}, "krel-cli: refused: the original path is empty\n"},
      {{"convert", "", new_path, "--to", "srt"}, "krel-cli: refused: the original path is empty\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    CliRun run = RunCli(c.args);
    // A refusal exits with status 2 and writes nothing on standard output.
    EXPECT_EQ(run.status, kRefused);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
  EXPECT_FALSE(dir_.Exists("new.sub"));
}

TEST_F(TimingCli, StandardStreamsForBothEnds) {
  const std::string input = dir_.Write("input.sub", Bytes("{1}{1}25\r\n{100}{150}a\r\nbad\r\n{300}{301}c\r\n"));
  // The current directory differs from the input's, to show that krel_err.txt is written where the
  // command runs.
  std::filesystem::create_directory(dir_.path() / "cwd");
  CurrentDirScope cwd(dir_.path() / "cwd");
  // sync must see both anchors before it maps a line: from a pipe it holds the lines read.
  CliRun run = RunCli({"sync", "-", "-", "2=1000", "4=1400"}, "", input);
  EXPECT_EQ(run.status, kMessage);
  EXPECT_EQ(run.out, Bytes("{1}{1}25\r\n{1000}{1100}a\r\n{1400}{1402}c\r\n"));
  EXPECT_EQ(run.err,
            "standard output generated (1 errors found)\r\nCheck krel_err.txt for details.\r\n"
            "Please correct the errors and then try again.\r\n"
            "scale 2/1, near the frame rates 24 to 48 and an offset of 800 frames: fps 24 48, then shift 800, "
            "converts exactly\n");
  EXPECT_EQ(dir_.Read("cwd/krel_err.txt"), "Line 3: bad\r\n");

  // header 50 doubles every frame, from the rate line's 25, and writes 50 as the new rate line;
  // with NEW as a path the message is on standard output, so standard error stays empty.
  CliRun fps = RunCli({"fps", "-", "out.sub", "header", "50"}, "", input);
  EXPECT_EQ(fps.status, kMessage);
  EXPECT_EQ(fps.err, "");
  EXPECT_EQ(dir_.Read("cwd/out.sub"), Bytes("{1}{1}50\r\n{200}{300}a\r\n{600}{602}c\r\n"));
  CliRun info = RunCli({"info", "-", "--json"}, "", input);
  EXPECT_EQ(info.status, kMessage);
  EXPECT_EQ(info.out.rfind("{\"lines\":4,\"malformed_lines\":1,\"frame_rate_line\":\"25\",", 0), 0u) << info.out;

  // For the older commands "-" stays a file name.
  EXPECT_EQ(RunCli({"generate", "-", "x.sub", "5"}, "", input).err, "File not found.\n");
}

TEST_F(TimingCli, InfoPrintsTheReport) {
  const std::string original = dir_.Write("film.sub", Bytes("{0}{0}23.976\r\n{100}{200}a\r\n{150}{2400}b\r\n"));
  // --fps 25 overrides the rate line for the duration: the last end, 2400, is 96 s. The longest
  // line is the rate line, {0}{0}23.976, 12 bytes.
  CliRun run = RunCli({"info", "--fps", "25", original});
  EXPECT_EQ(run.status, kMessage);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "lines: 3\nmalformed lines: 0\nframe-rate line: 23.976\nbyte-order mark: none\n"
            "first start frame: 100\nlast start frame: 150\nduration: 0:01:36.000 at 25 fps\n"
            "overlaps: 1\nout of order: 0\nlongest line: line 1, 12 bytes\nctrl-z: none\n");
  EXPECT_EQ(RunCli({"info", dir_.Path("missing.sub")}).err, "File not found.\n");

  // Without --fps the list uses the rate line: 150 and 2400 at 23.976 fps are 6.256 s and 100.100
  // s.
  CliRun list = RunCli({"info", original, "--list", "overlaps"});
  EXPECT_EQ(list.status, kMessage) << list.err;
  EXPECT_EQ(list.out, "line 3, frames 150-2400, 0:00:06.256-0:01:40.100: {150}{2400}b\n");
  CliRun json = RunCli({"info", original, "--list", "malformed", "--json"});
  EXPECT_EQ(json.status, kMessage) << json.err;
  EXPECT_EQ(json.out, "{\"list\":\"malformed\",\"lines\":[]}\n");
  // A missing original puts nothing on standard output, even with --json.
  EXPECT_EQ(RunCli({"info", dir_.Path("missing.sub"), "--list", "longest", "--json"}).out, "");
}

// A rate that cannot be used is a wrong command line that says why.
TEST_F(TimingCli, RatesAreRefusedWithTheRealReason) {
  const std::string original = dir_.Write("film.sub", "{10}{20}x\r\n");
  const std::string new_path = dir_.Path("new.sub");
  struct {
    Args args;
    const char* problem;
  } const cases[] = {
      {{"fps", original, new_path, "25", "999.999999999"},
       "TO-RATE 999.999999999 has a term above 2147483647 in lowest terms, 999999999999/1000000000"},
      {{"fps", original, new_path, "25.0000000000", "25"},
       "FROM-RATE 25.0000000000 has more than 9 digits after the decimal point"},
      {{"fps", original, new_path, "25fps", "25"},
       "FROM-RATE must be a frame rate such as 25, 29.5, 23.976 or 24000/1001, above 0 and at most 1000, or header"},
      {{"info", original, "--fps", "1001"}, "--fps 1001 is above 1000 frames a second"},
      {{"align", original, new_path, original, "--rates", "25:25.0000000000"},
       "--rates 25.0000000000 has more than 9 digits after the decimal point"},
      {{"align", original, new_path, original, "--video-fps", "0/1"}, "--video-fps 0/1 is 0, and a rate must be above 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    CliRun run = RunCli(c.args);
    EXPECT_EQ(run.status, kUsage);
    // Only the first line of standard error is compared, since the usage follows it.
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), std::string("krel-cli: ") + c.problem);
  }
  EXPECT_FALSE(dir_.Exists("new.sub"));
}

TEST_F(TimingCli, HelpDescribesEveryCommandAndTheOldUsageStays) {
  CliRun help = RunCli({"--help"});
  EXPECT_EQ(help.status, kMessage);
  // The help lists the timing commands and still holds the line of generate.
  for (const char* example : {"krel-cli shift film.sub", "krel-cli fps film.sub", "krel-cli sync film.sub",
                              "krel-cli info film.sub", "generate  writes NEW"}) {
    EXPECT_NE(help.out.find(example), std::string::npos) << example;
  }
  // A wrong command line of check or generate shows their usage as before, without the timing commands.
  CliRun old = RunCli({"generate"});
  EXPECT_EQ(old.status, kUsage);
  // generate's usage error shows only the older usage, with no mention of the timing commands.
  EXPECT_EQ(old.err.find("krel-cli shift"), std::string::npos) << old.err;
}

}  // namespace
}  // namespace krel::test
