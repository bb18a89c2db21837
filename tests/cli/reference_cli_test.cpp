// What align and the other new commands read, through the real executable:
// a reference that is a stream and no subtitle text, ORIGINAL and REFERENCE
// as one stream, endless lines in fixed memory, and failures that name the
// file they concern. Every run that could wait on a stream has a timeout, so
// that a hang fails the test.
#include <gtest/gtest.h>

#include <string>

#include "run_cli.h"
#include "sanitizers.h"
#include "temp_dir.h"

namespace krel::test {
namespace {

constexpr const char* kOriginal = "{1}{1}25\r\n{25}{75}Hello\r\n{100}{140}there\r\n{200}{260}again\r\n";
constexpr const char* kReference = "1\n00:00:01,000 --> 00:00:03,000\nHallo\n\n2\n00:00:04,000 --> 00:00:05,600\nda\n";

const std::string kVideoMustBeAFile =
    " is no subtitle text, and a video reference must be a regular file, not a pipe, a device or standard input\n";

class ReferenceCli : public testing::Test {
 protected:
  ReferenceCli() : cwd_(dir_.path()) {
    dir_.Write("film.sub", kOriginal);
    dir_.Write("ref.srt", kReference);
  }
  TempDir dir_;
  CurrentDirScope cwd_;
};

// A reference that gives its bytes once is read as subtitles only: a film
// in it would have to be opened again by its name, which a FIFO answers by
// waiting for a writer and standard input cannot do at all.
TEST_F(ReferenceCli, AStreamThatIsNoSubtitleTextIsRefusedAtOnce) {
  if (RunShell("command -v ffmpeg").status != 0) GTEST_SKIP() << "no ffmpeg to make the film";
  const CliRun made = RunShell(
      "ffmpeg -nostdin -loglevel error -f lavfi -i sine=frequency=300:duration=2 -f lavfi "
      "-i color=c=gray:s=64x48:r=25:d=2 -shortest film.mkv");
  ASSERT_EQ(made.status, 0) << made.err;
  struct {
    const char* script;
    std::string err;
  } const cases[] = {
      {"mkfifo ff; cat film.mkv > ff & timeout 20 \"$krel_cli\" align film.sub new.sub ff",
       "krel-cli: refused: the reference ff" + kVideoMustBeAFile},
      {"cat film.mkv | timeout 20 \"$krel_cli\" align film.sub new.sub -",
       "krel-cli: refused: the reference on standard input" + kVideoMustBeAFile},
      {"timeout 20 \"$krel_cli\" align film.sub new.sub - < film.mkv",
       "krel-cli: refused: the reference on standard input" + kVideoMustBeAFile},
      {"timeout 20 \"$krel_cli\" align film.sub new.sub /dev/zero",
       "krel-cli: refused: the reference /dev/zero" + kVideoMustBeAFile},
      // The same bytes once: the clash is named before either is read.
      {"timeout 20 \"$krel_cli\" align - new.sub - < film.sub",
       "krel-cli: refused: the original and the reference are both standard input, whose bytes come only once: give "
       "one of them as a file\n"},
      {"cat film.sub | timeout 20 \"$krel_cli\" align - new.sub /dev/stdin",
       "krel-cli: refused: the original and the reference are both standard input, whose bytes come only once: give "
       "one of them as a file\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const CliRun run = RunShell(c.script);
    EXPECT_EQ(run.status, kRefused);
    EXPECT_EQ(run.err, c.err);
    EXPECT_FALSE(dir_.Exists("new.sub"));
    RunShell("rm -f ff");
  }
  // Subtitle text from a stream is read as from a file.
  const CliRun piped = RunShell("cat ref.srt | timeout 20 \"$krel_cli\" align film.sub new.sub - --json --force");
  EXPECT_EQ(piped.status, kMessage) << piped.err;
  EXPECT_NE(piped.out.find("\"kind\":\"subrip\",\"cues\":2"), std::string::npos) << piped.out;
}

// An endless line is refused by its number with the memory of a short
// file, in every reader of align, convert, tidy and info --list; the
// timing commands and check still take a line of any length.
TEST_F(ReferenceCli, AnEndlessLineIsRefusedInFixedMemory) {
  if (kAddressSanitizer) GTEST_SKIP() << "under AddressSanitizer";
  const std::string refused = "krel-cli: refused: line 1 is longer than the 1048576 bytes a line may hold\n";
  struct {
    const char* command;  // reading 50 MB of zeros on standard input
    std::string err;
    int status;
  } const cases[] = {
      {"align - new.sub ref.srt", "krel-cli: refused: line 1 of the original is longer than the 1048576 bytes a line may hold\n",
       kRefused},
      {"convert - new.vtt --fps 25", refused, kRefused},
      {"convert - new.sub --fps 25", refused, kRefused},
      {"tidy - new.sub --min-duration 1", refused, kRefused},
      {"info --list overlaps -", refused, kRefused},
      {"info --list overlaps --json -", refused, kRefused},
  };
  // 16 MiB above the address space krel-cli takes to start at all: a line
  // of 50 MB cannot fit.
  const std::string limited =
      "low=8192 high=4194304\n"
      "while [ $((high - low)) -gt 256 ]; do mid=$(((low + high) / 2));\n"
      "  if (ulimit -v $mid && exec \"$krel_cli\" --version) >/dev/null 2>&1; then high=$mid; else low=$mid; fi; done\n"
      "limited() { (ulimit -v $((high + 16384)) && exec timeout 60 \"$krel_cli\" \"$@\"); }\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const CliRun run = RunShell(limited + "head -c 50000000 /dev/zero | limited " + c.command);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    EXPECT_FALSE(dir_.Exists("new.sub"));
    EXPECT_FALSE(dir_.Exists("new.vtt"));
  }
  // Lines of any length, as before: a malformed line of 3 MB is reported.
  for (const char* command : {"shift - new.sub 5", "fps - new.sub 25 50"}) {
    SCOPED_TRACE(command);
    const CliRun run = RunShell(std::string("head -c 3000000 /dev/zero | timeout 60 \"$krel_cli\" ") + command);
    EXPECT_EQ(run.status, kMessage) << run.err;
    EXPECT_EQ(run.out.find("refused"), std::string::npos);
    RunShell("rm -f new.sub krel_err.txt");
  }
}

// align reads two files and writes a third: a file that cannot be opened
// or read is named.
TEST_F(ReferenceCli, AFailureNamesTheFile) {
  RunShell("mkdir folder film.mkv");
  struct {
    Args args;
    const char* err;
  } const cases[] = {
      {{"align", "film.sub", "new.sub", "missing.srt"}, "File not found: missing.srt.\n"},
      {{"align", "film.sub", "new.sub", "folder"}, "File access denied: folder.\n"},
      {{"align", "film.sub", "new.sub", "film.mkv"}, "File access denied: film.mkv.\n"},
      {{"align", "missing.sub", "new.sub", "ref.srt"}, "File not found: missing.sub.\n"},
      {{"align", "folder", "new.sub", "ref.srt"}, "File access denied: folder.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + c.args[3]);
    const CliRun run = RunCli(c.args);
    EXPECT_EQ(run.status, kFailure);
    EXPECT_EQ(run.err, c.err);
    EXPECT_FALSE(dir_.Exists("new.sub"));
  }
}

}  // namespace
}  // namespace krel::test
