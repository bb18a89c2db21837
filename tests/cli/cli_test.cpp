// krel-cli through the real executable: which stream says what, and with
// which exit status.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "bytes.h"
#include "folder_names.h"
#include "run_cli.h"
#include "temp_dir.h"

namespace krel {
namespace {

using test::Bytes;
namespace fs = std::filesystem;
using test::CliRun;
using test::RunCli;
using test::Args;
using test::kMessage;
using test::kFailure;
using test::kRefused;

class Cli : public testing::Test {
 protected:
  // A message run exits with kMessage, prints the message plus one newline on standard output and
  // nothing on standard error. ExpectFailure checks the mirror image.
  void ExpectMessage(const CliRun& run, const std::string& message) {
    EXPECT_EQ(run.status, kMessage);
    EXPECT_EQ(run.out, message + "\n");
    EXPECT_EQ(run.err, "");
  }
  void ExpectFailure(const CliRun& run, const std::string& shown) {
    EXPECT_EQ(run.status, kFailure);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, shown + "\n");
  }

  test::TempDir dir_;
};

TEST_F(Cli, WrongCommandLinesAreUsageErrors) {
  std::string original = dir_.Write("film.sub", "{1}{2}x\r\n");
  std::string new_path = dir_.Path("new.sub");
  // The cases cover bad argument counts, unknown commands and options, help or version mixed with
  // other words, and OFFSETs that are not plain signed 32-bit decimals. 2147483648 and -2147483649
  // lie one past each end of the range.
  const std::vector<Args> cases = {
      {},
      {"frobnicate"},
      {"--frobnicate"},
      {"check"},
      {"check", original, new_path, "extra"},
      {"generate", original, new_path},
      {"generate", original, new_path, "5", "extra"},
      {"--help", "check"},
      {"-h"},
      {"--version", "--help"},
      // OFFSET is a signed 32-bit decimal and nothing else, checked before any refusal.
      {"generate", original, new_path, "1.5"},
      {"generate", original, new_path, " 5"},
      {"generate", original, new_path, "5 "},
      {"generate", original, new_path, "2147483648"},
      {"generate", original, new_path, "-2147483649"},
      {"generate", original, new_path, "99999999999999999999"},
      {"generate", original, new_path, "abc"},
      {"generate", original, new_path, "0x10"},
      {"generate", original, new_path, "+"},
      {"generate", original, new_path, "-"},
      {"generate", original, new_path, "--5"},
      {"generate", original, new_path, ""},
      {"generate", "", "", "abc"},
  };
  // The last case has both paths empty yet counts as a usage error, not a refusal, because OFFSET
  // is checked first.
  test::ExpectUsageErrors(cases, "Usage:");
  EXPECT_FALSE(dir_.Exists("new.sub"));
}

TEST_F(Cli, HelpAndVersionGoToStandardOutput) {
  // --help alone goes to standard output with status kMessage. Combined with other words it is a
  // usage error, as above.
  CliRun help = RunCli({"--help"});
  EXPECT_EQ(help.status, kMessage);
  EXPECT_EQ(help.out.rfind("Usage: krel-cli check ORIGINAL [NEW]\n", 0), 0u) << help.out;
  EXPECT_EQ(help.err, "");
  CliRun version = RunCli({"--version"});
  EXPECT_EQ(version.status, kMessage);
  EXPECT_EQ(version.out.rfind("krel-cli ", 0), 0u) << version.out;
  EXPECT_EQ(version.err, "");
}

TEST_F(Cli, RefusedSaysWhyOnOneLine) {
  std::string original = dir_.Write("film.sub", "bad\r\n");
  std::string new_path = dir_.Path("new.sub");
  // -0 and +000 parse to 0, so they are refused as a zero offset rather than rejected as usage
  // errors.
  struct {
    Args args;
    const char* why;
  } const cases[] = {
      {{"check", ""}, "the original path is empty"},
      {{"check", "", new_path}, "the original path is empty"},
      {{"generate", "", new_path, "5"}, "the original path is empty"},
      {{"generate", "", "", "0"}, "the original path is empty"},
      {{"generate", original, "", "5"}, "the new path is empty"},
      {{"generate", original, new_path, "0"}, "the frame offset is 0"},
      {{"generate", original, new_path, "-0"}, "the frame offset is 0"},
      {{"generate", original, new_path, "+000"}, "the frame offset is 0"},
  };
  // The runs start in dir_, so a report written to the current directory would be caught by the
  // check at the end.
  test::CurrentDirScope cwd(dir_.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    CliRun run = RunCli(c.args);
    EXPECT_EQ(run.status, kRefused);
    EXPECT_EQ(run.out, "");
    // There must be exactly one newline, and it must be the last character, so the reason fits on
    // a single line.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.err.back(), '\n');
    EXPECT_NE(run.err.find(c.why), std::string::npos) << run.err;
  }
  EXPECT_FALSE(dir_.Exists("new.sub"));
  // film.sub is malformed, yet no report may appear: every case is refused before a report is
  // written.
  EXPECT_FALSE(dir_.Exists("krel_err.txt"));
}

TEST_F(Cli, CheckMessages) {
  std::string good = dir_.Write("good.sub", "{1}{2}x\r\n");
  std::string bad = dir_.Write("bad.sub", Bytes("{1}{2}x\r\nbad\r\n"));
  ExpectMessage(RunCli({"check", good}), "No errors found in good.sub");
  // With NEW given, the report goes beside NEW and the message names it by its full path.
  ExpectMessage(RunCli({"check", bad, dir_.Path("new.sub")}),
                "1 errors found\r\nCheck " + dir_.Path("krel_err.txt") + " for details");
  EXPECT_EQ(dir_.Read("krel_err.txt"), Bytes("Line 2: bad\r\n"));
}

TEST_F(Cli, CheckWithoutNewPutsTheReportInTheCurrentDirectory) {
  std::filesystem::create_directory(dir_.path() / "cwd");
  std::string bad = dir_.Write("bad.sub", "bad\r\n");
  test::CurrentDirScope cwd(dir_.path() / "cwd");
  // Without NEW, the message names the report by its bare name, relative to the current directory.
  ExpectMessage(RunCli({"check", bad}), "1 errors found\r\nCheck krel_err.txt for details");
  EXPECT_EQ(dir_.Read("cwd/krel_err.txt"), "Line 1: bad\r\n");
}

TEST_F(Cli, GenerateWithANegativeOffset) {
  std::string original = dir_.Write("film.sub", Bytes("{100}{200}Hello|World\r\n"));
  std::string new_path = dir_.Path("new.sub");
  ExpectMessage(RunCli({"generate", original, new_path, "-150"}), new_path + " generated");
  // 100 - 150 = -50 and 200 - 150 = 50, so negative frame numbers are written as they are.
  EXPECT_EQ(dir_.Read("new.sub"), Bytes("{-50}{50}Hello|World\r\n"));
}

TEST_F(Cli, GenerateMessageWithErrorsAndEveryOffsetForm) {
  std::string original = dir_.Write("film.sub", Bytes("{0}{1}x\r\nbad\r\n"));
  std::string new_path = dir_.Path("new.sub");
  struct {
    const char* offset;
    std::string bytes;
  } const cases[] = {
      {"25", Bytes("{25}{26}x\r\n")},
      {"+25", Bytes("{25}{26}x\r\n")},
      {"007", Bytes("{7}{8}x\r\n")},
      {"2147483647", Bytes("{2147483647}{-2147483648}x\r\n")},
      {"-2147483648", Bytes("{-2147483648}{-2147483647}x\r\n")},
  };
  // A leading + and leading zeros are accepted. At the ends of int, 1 + 2147483647 is written as
  // -2147483648 (the 32-bit wrap) and -2147483648 + 1 as -2147483647.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    ExpectMessage(RunCli({"generate", original, new_path, c.offset}),
                  new_path + " generated (1 errors found)\r\nCheck " + dir_.Path("krel_err.txt") +
                      " for details.\r\nPlease correct the errors and then try again.");
    EXPECT_EQ(dir_.Read("new.sub"), c.bytes);
    EXPECT_EQ(dir_.Read("krel_err.txt"), Bytes("Line 2: bad\r\n"));
  }
}

TEST_F(Cli, FailuresInTheErrorBoxForm) {
  std::string original = dir_.Write("film.sub", "{1}{2}x\r\n");
  std::filesystem::create_directory(dir_.path() / "folder");
  ExpectFailure(RunCli({"check", dir_.Path("missing.sub")}), "File not found.");
  ExpectFailure(RunCli({"check", "--help"}), "File not found.");  // after the command, a path
  ExpectFailure(RunCli({"generate", dir_.Path("missing.sub"), dir_.Path("new.sub"), "5"}), "File not found.");
  // A folder given as ORIGINAL is an access failure, not a missing file.
  ExpectFailure(RunCli({"check", dir_.Path("folder")}), "File access denied.");
  ExpectFailure(RunCli({"generate", original, dir_.Path("folder"), "5"}),
                "Cannot create file " + dir_.Path("folder") + ".");
  // When NEW equals ORIGINAL the command fails, and the original keeps its bytes.
  ExpectFailure(RunCli({"generate", original, original, "5"}), "Cannot create file " + original + ".");
  EXPECT_EQ(dir_.Read("film.sub"), "{1}{2}x\r\n");
}

TEST_F(Cli, FailedWriteToStandardOutputIsAFailure) {
  std::string original = dir_.Write("film.sub", "{1}{2}x\r\n");
  // /dev/full rejects every write as out of space, so the message cannot be printed; the same
  // holds for --help.
  CliRun check = RunCli({"check", original}, "/dev/full");
  EXPECT_EQ(check.status, kFailure);
  EXPECT_EQ(check.err, "Stream write error.\n");
  EXPECT_EQ(RunCli({"--help"}, "/dev/full").status, kFailure);
}

// A file-size limit stops the write, not the program.
// With malformed lines, a NEW that is the report's place would be replaced
// by the report: every command that writes one refuses before writing.
TEST_F(Cli, NewFileThatIsTheReportsPlaceIsRefusedWithMalformedLines) {
  // The frame-rate line is followed by a malformed line, so each command has a report to write to
  // krel_err.txt in NEW's folder.
  const std::string original = dir_.Write("bad.sub", Bytes("{1}{1}25\r\nbad line\r\n{10}{20}a\r\n{30}{40}b\r\n"));
  const std::string reference =
      dir_.Write("ref.srt", Bytes("1\r\n00:00:01,000 --> 00:00:02,000\r\na\r\n\r\n"
                                  "2\r\n00:00:02,000 --> 00:00:03,000\r\nb\r\n\r\n"));
  const std::string report = dir_.Path("krel_err.txt"), link = dir_.Path("link.sub");
  const std::vector<Args> runs = {
      {"generate", original, report, "10"},
      {"shift", original, report, "10"},
      {"fps", original, report, "25", "24"},
      {"tidy", original, report},
      {"align", original, report, reference, "--force"},
      {"generate", original, link, "10"},
      {"shift", original, link, "10"},
  };
  // A relative symlink target resolves against the link's own folder, so link.sub points at the
  // report's place even though krel_err.txt does not exist.
  fs::create_symlink("krel_err.txt", link);
  for (const Args& args : runs) {
    SCOPED_TRACE(args[0] + " to " + args[2]);
    ExpectFailure(RunCli(args), "Cannot create file " + args[2] + ".");
    // After each refused run, no report, NEW or leftover file may appear: the folder holds only
    // the three files made here.
    EXPECT_EQ(test::FolderNames(dir_.path()), (std::set<std::string>{"bad.sub", "ref.srt", "link.sub"}));
  }
}

TEST_F(Cli, FileSizeLimitIsAStreamWriteError) {
  // Each line is a {n}{m} pair, 40 letters and CRLF, 48 bytes, so 96 bytes in all, written before
  // the limit is lowered.
  std::string original = dir_.Write("film.sub", std::string(40, 'x').insert(0, "{1}{2}") + "\r\n" +
                                                    std::string(40, 'y').insert(0, "{3}{4}") + "\r\n");
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit low = saved;
  // The executable started by RunCli inherits this limit. A write past it normally raises SIGXFSZ,
  // whose default action ends the process.
  low.rlim_cur = 64;  // room for the error text on standard error, not for the new file
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);
  // These 21 bytes fit under the 64-byte limit, so this write succeeds.
  dir_.Write("new.sub", "an earlier new file\r\n");
  CliRun run = RunCli({"generate", original, dir_.Path("new.sub"), "1"});
  // The limit is restored right after the run, before the checks, so a failing expectation cannot
  // leave the test process limited.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
  ExpectFailure(run, "Stream write error.");
  // The part that was written is dropped: the earlier file stands whole.
  EXPECT_EQ(dir_.Read("new.sub"), "an earlier new file\r\n");
  // No temporary file is left beside new.sub.
  EXPECT_EQ(test::FolderNames(dir_.path()), (std::set<std::string>{"film.sub", "new.sub"}));
}

}  // namespace
}  // namespace krel
