// The timing commands on streams, through the real executable and a shell:
// an original that is no regular file is read once, whatever path names
// it, and a standard stream that is a file of the run is refused as the
// same-file guard refuses a path.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "bytes.h"
#include "run_cli.h"
#include "sanitizers.h"
#include "temp_dir.h"

namespace krel::test {
namespace {

const std::string kFilm = Bytes("{1}{1}25\r\n{250}{300}Hello\r\n{1001}{1100}World\r\n{1502}{1600}Bye\r\n");

// Equal bytes, or where they part: a diff of two big files would take
// GoogleTest more memory than the machine has.
testing::AssertionResult SameBytes(const std::string& got, const std::string& want) {
  if (got == want) return testing::AssertionSuccess();
  const auto at = std::mismatch(got.begin(), got.end(), want.begin(), want.end()).first - got.begin();
  return testing::AssertionFailure() << got.size() << " bytes, not " << want.size() << ", first differing at byte "
                                     << at;
}

class StandardStreams : public testing::Test {
 protected:
  StandardStreams() : cwd_(dir_.path()) {}

  // A file of many lines, past the 64 KiB of a pipe and the 1 MiB that a
  // held line list keeps in memory, with anchors on its second and last lines.
  std::string BigFilm(int lines) {
    std::string text = "{1}{1}25\r\n";
    for (int i = 0; i < lines; ++i)
      text += "{" + std::to_string(100 + 40 * i) + "}{" + std::to_string(130 + 40 * i) + "}line " +
              std::to_string(i) + " of the film|second row\r\n";
    return text;
  }

  TempDir dir_;
  CurrentDirScope cwd_;
};

// Each way of naming a stream gives what the regular file gives, where a
// second reading of the path would find the stream empty or waiting.
TEST_F(StandardStreams, SyncReadsAnOriginalThatIsNoRegularFileOnce) {
  struct {
    const char* name;
    std::string file;
    std::string anchors;
  } const films[] = {
      {"Small", kFilm, "2=240 4=1440"},
      {"Big", BigFilm(100000), "2=240 100001=3840000"},
  };
  const char* const ways[] = {
      "krel-cli sync <(cat film.sub) out.sub ANCHORS",
      "cat film.sub | krel-cli sync /dev/stdin out.sub ANCHORS",
      "cat film.sub | krel-cli sync - out.sub ANCHORS",
      "mkfifo fifo; cat film.sub > fifo & timeout 60 \"$krel_cli\" sync fifo out.sub ANCHORS",
      "cat film.sub | krel-cli sync - - ANCHORS > out.sub",
      // Into a pipe the new file is copied out of its scratch file, not lent.
      "cat film.sub | krel-cli sync - - ANCHORS | cat > out.sub",
  };
  for (const auto& film : films) {
    dir_.Write("film.sub", film.file);
    CliRun want = RunShell("krel-cli sync film.sub want.sub " + film.anchors);
    ASSERT_EQ(want.status, kMessage) << want.err;
    for (std::string way : ways) {
      way.replace(way.find("ANCHORS"), 7, film.anchors);
      SCOPED_TRACE(std::string(film.name) + ": " + way);
      CliRun run = RunShell("rm -f fifo out.sub; " + way);
      EXPECT_EQ(run.status, kMessage) << run.err;
      EXPECT_TRUE(SameBytes(dir_.Read("out.sub"), dir_.Read("want.sub")));
      EXPECT_FALSE(dir_.Exists("krel_err.txt"));
    }
  }
}

// Nothing is held in memory whole, whichever end is a stream: 60 MB go
// through each way in 48 MiB of address space beyond the program's start.
TEST_F(StandardStreams, EveryWayThroughTheStreamsFitsInFixedMemory) {
  if (kAddressSanitizer) GTEST_SKIP() << "under AddressSanitizer";
  dir_.Write("film.sub", BigFilm(1200000));
  struct {
    const char* file;  // the command on the file itself
    const char* stream;
  } const ways[] = {
      {"shift film.sub want.sub 25", "cat film.sub | limited shift - - 25 | cat > out.sub"},
      {"fps film.sub want.sub header 23.976", "limited fps - out.sub header 23.976 < film.sub"},
      {"sync film.sub want.sub 2=50 1200001=45000000", "cat film.sub | limited sync - - 2=50 1200001=45000000 > out.sub"},
      {nullptr, "limited sync <(cat film.sub) out.sub 2=50 1200001=45000000"},  // the same want.sub
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.stream);
    if (way.file) {
      CliRun want = RunShell(std::string("krel-cli ") + way.file);
      ASSERT_EQ(want.status, kMessage) << want.err;
    }
    // 48 MiB above the address space krel-cli takes to start at all, its
    // shared libraries (FFmpeg's among them) mapped: the least that --version runs in.
    CliRun run = RunShell(std::string(
                              "low=8192 high=4194304\n"
                              "while [ $((high - low)) -gt 256 ]; do mid=$(((low + high) / 2));\n"
                              "  if (ulimit -v $mid && exec \"$krel_cli\" --version) >/dev/null 2>&1; then high=$mid; "
                              "else low=$mid; fi; done\n"
                              "limited() { (ulimit -v $((high + 49152)) && exec \"$krel_cli\" \"$@\"); }\n") +
                          way.stream);
    EXPECT_EQ(run.status, kMessage) << run.err;
    EXPECT_TRUE(SameBytes(dir_.Read("out.sub"), dir_.Read("want.sub")));
  }
}

// The original on standard input, or standard output, is the same file as
// another of the run: refused as for two paths, with nothing changed.
TEST_F(StandardStreams, AStreamThatIsAFileOfTheRunIsRefused) {
  const std::string original = Bytes("{250}{300}Hello\r\nbad line\r\n{400}{500}Bye\r\n");
  struct {
    const char* script;
    const char* err;
  } const cases[] = {
      {"krel-cli shift - o.sub 5 < o.sub", "Cannot create file o.sub.\n"},
      {"krel-cli fps - o.sub 25 50 < o.sub", "Cannot create file o.sub.\n"},
      {"krel-cli sync - o.sub 1=10 3=20 < o.sub", "Cannot create file o.sub.\n"},
      {"krel-cli shift o.sub - 5 >> o.sub", "Cannot create file standard output.\n"},
      {"krel-cli sync o.sub - 1=10 3=20 >> o.sub", "Cannot create file standard output.\n"},
      {"krel-cli fps - - 25 50 <>o.sub >&-", "Cannot create file standard output.\n"},
      // A closed standard output whose number the reader of the original took.
      {"krel-cli shift o.sub - 5 >&-", "Cannot create file standard output.\n"},
      // The report is a file of the run as well.
      {"cp o.sub krel_err.txt; krel-cli shift - new.sub 5 < krel_err.txt", "Cannot create file krel_err.txt.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    dir_.Clear();
    dir_.Write("o.sub", original);
    CliRun run = RunShell(c.script);
    EXPECT_EQ(run.status, kFailure);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(dir_.Read("o.sub"), original);
    if (dir_.Exists("krel_err.txt")) {
      EXPECT_EQ(dir_.Read("krel_err.txt"), original);
    }
  }
  // Standard output as the report: refused before anything is written, as
  // the report would replace the new file.
  dir_.Clear();
  dir_.Write("o.sub", original);
  CliRun run = RunShell("krel-cli shift o.sub - 5 > krel_err.txt");
  EXPECT_EQ(run.status, kFailure);
  EXPECT_EQ(run.err, "Cannot create file krel_err.txt.\n");
  EXPECT_EQ(dir_.Read("krel_err.txt"), "");
}

TEST_F(StandardStreams, StreamsThatAreNoFileOfTheRunAreUsed) {
  dir_.Write("o.sub", kFilm);
  const char* const scripts[] = {
      "krel-cli shift - - 5 < o.sub > other.sub",
      "cat o.sub | krel-cli shift - - 5 | cat > other.sub",
      "krel-cli shift - - 5 < /dev/null > /dev/null",  // a device is emptied by nobody
  };
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    CliRun run = RunShell(script);
    EXPECT_EQ(run.status, kMessage) << run.err;
    EXPECT_EQ(run.err, "standard output generated\n");
  }
  EXPECT_EQ(dir_.Read("other.sub"), Bytes("{1}{1}25\r\n{255}{305}Hello\r\n{1006}{1105}World\r\n{1507}{1605}Bye\r\n"));
}

TEST_F(StandardStreams, AClosedStandardInputIsNamed) {
  for (const char* script : {"krel-cli shift - new.sub 5 <&-", "krel-cli info - <&-"}) {
    SCOPED_TRACE(script);
    CliRun run = RunShell(script);
    EXPECT_EQ(run.status, kFailure);
    EXPECT_EQ(run.err, "I/O error 6 on standard input.\n");
  }
  EXPECT_FALSE(dir_.Exists("new.sub"));
}

// A pipe has no size to tell what a Ctrl-Z left unread: it is read to its end.
TEST_F(StandardStreams, TheBytesAfterACtrlZAreCountedInAPipe) {
  dir_.Write("z.sub", "{1}{2}" + std::string(122, 'a') + "\x1A" + std::string(100000, 'b'));
  CliRun info = RunShell("cat z.sub | krel-cli info - --json");
  EXPECT_EQ(info.status, kMessage) << info.err;
  EXPECT_NE(info.out.find(",\"ctrl_z_byte\":128,\"bytes_after_ctrl_z\":100000}"), std::string::npos) << info.out;
  CliRun shift = RunShell("cat z.sub | krel-cli shift - new.sub 5");
  EXPECT_EQ(shift.status, kMessage) << shift.err;
  EXPECT_EQ(shift.out,
            "new.sub generated\r\nthe input ends at a Ctrl-Z at byte 128; 100000 bytes after it are not read\n");
}

}  // namespace
}  // namespace krel::test
