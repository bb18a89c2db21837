// CheckIntegrity on real files: the report's bytes, the messages, and what
// stays on disk when it fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "bytes.h"
#include "expect_throw_msg.h"
#include "krel/failures.h"
#include "krel/integrity.h"
#include "temp_dir.h"

namespace krel {
namespace {

using test::Bytes;
namespace fs = std::filesystem;

class Check : public testing::Test {
 protected:
  std::string Report() const { return test::ReadFile(dir_.path() / "krel_err.txt"); }
  bool HasReport() const { return fs::exists(dir_.path() / "krel_err.txt"); }
  std::string Message(const std::string& original, const std::string& new_path) {
    Outcome outcome = CheckIntegrity(original, new_path);
    EXPECT_FALSE(outcome.refused());
    return outcome.message;
  }

  test::TempDir dir_;
};

TEST_F(Check, FiveLinesWithTheSecondBlankAndTheFourthWithoutItsBrace) {
  fs::create_directory(dir_.path() / "in");
  std::string original = dir_.Write("in/film.sub", Bytes("{1}{2}a\r\n\r\n{3}{4}b\r\n5}{6}c\r\n{7}{8}d\r\n"));
  EXPECT_EQ(Message(original, dir_.Path("new.sub")),
            "2 errors found\r\nCheck " + dir_.Path("krel_err.txt") + " for details");
  EXPECT_EQ(Report(), Bytes("Line 2: \r\nLine 4: 5}{6}c\r\n"));
  EXPECT_FALSE(fs::exists(dir_.path() / "new.sub"));  // the new file is only a place
  EXPECT_FALSE(fs::exists(dir_.path() / "in" / "krel_err.txt"));
}

TEST_F(Check, AllWellFormedLeavesAnEarlierReportAlone) {
  std::string original = dir_.Write("film.sub", Bytes("{1}{2}a\r\n{3}{4}\r\n{5}{6\n{1234"));
  dir_.Write("krel_err.txt", "from an earlier run\r\n");
  EXPECT_EQ(Message(original, dir_.Path("new.sub")), "No errors found in film.sub");
  EXPECT_EQ(Report(), "from an earlier run\r\n");
}

TEST_F(Check, EmptyFileHasNoErrors) {
  std::string original = dir_.Write("empty.sub", "");
  EXPECT_EQ(Message(original, dir_.Path("new.sub")), "No errors found in empty.sub");
  EXPECT_FALSE(HasReport());
}

TEST_F(Check, EveryLineMalformed) {
  std::string original = dir_.Write("film.sub", Bytes("a\r\nb\r\nc"));
  EXPECT_EQ(Message(original, dir_.Path("new.sub")),
            "3 errors found\r\nCheck " + dir_.Path("krel_err.txt") + " for details");
  EXPECT_EQ(Report(), Bytes("Line 1: a\r\nLine 2: b\r\nLine 3: c\r\n"));
}

TEST_F(Check, OneMalformedLineStillSaysErrors) {
  std::string original = dir_.Write("film.sub", Bytes("{1}{2}a\r\n{1a}{2}x\r\n"));
  EXPECT_EQ(Message(original, dir_.Path("new.sub")),
            "1 errors found\r\nCheck " + dir_.Path("krel_err.txt") + " for details");
  EXPECT_EQ(Report(), Bytes("Line 2: {1a}{2}x\r\n"));
}

// A single line end at the end makes no blank line; two in a row make one.
TEST_F(Check, BlankLinesAreNumberedAndReported) {
  std::string original = dir_.Write("film.sub", Bytes("{1}{2}a\r\n\n{3}{4}b\r\n\r\n"));
  Message(original, dir_.Path("new.sub"));
  EXPECT_EQ(Report(), Bytes("Line 2: \r\nLine 4: \r\n"));
}

TEST_F(Check, EntriesCopyTheLineAsRead) {
  const std::string long_line = std::string(5000, 'L') + "%s";
  std::string original =
      dir_.Write("film.sub", Bytes("100% {%d}{%s}\r\n{1}{2}ok\r\n\x80\xFF\0\r\n") + long_line + "\r\n");
  Message(original, dir_.Path("new.sub"));
  EXPECT_EQ(Report(), Bytes("Line 1: 100% {%d}{%s}\r\nLine 3: \x80\xFF\0\r\nLine 4: ") + long_line + "\r\n");
}

TEST_F(Check, ASecondRunReplacesTheReportWhole) {
  std::string original = dir_.Write("film.sub", Bytes("bad one\r\nbad two\r\nbad three\r\n"));
  Message(original, dir_.Path("new.sub"));
  dir_.Write("film.sub", Bytes("{1}{2}ok\r\nstill bad\r\n"));
  EXPECT_EQ(Message(original, dir_.Path("new.sub")),
            "1 errors found\r\nCheck " + dir_.Path("krel_err.txt") + " for details");
  EXPECT_EQ(Report(), Bytes("Line 2: still bad\r\n"));
}

TEST_F(Check, NewPathEndingWithADelimiterIsTheFolder) {
  fs::create_directory(dir_.path() / "out");
  std::string original = dir_.Write("film.sub", "bad\r\n");
  std::string folder = (dir_.path() / "out" / "").string();
  EXPECT_EQ(Message(original, folder), "1 errors found\r\nCheck " + folder + "krel_err.txt for details");
  EXPECT_EQ(test::ReadFile(dir_.path() / "out" / "krel_err.txt"), "Line 1: bad\r\n");
  EXPECT_FALSE(HasReport());
}

TEST_F(Check, EmptyNewPathPutsTheReportInTheCurrentDirectory) {
  fs::create_directory(dir_.path() / "cwd");
  std::string original = dir_.Write("film.sub", "bad\r\n");
  test::CurrentDirScope cwd(dir_.path() / "cwd");
  EXPECT_EQ(Message(original, ""), "1 errors found\r\nCheck krel_err.txt for details");
  EXPECT_EQ(test::ReadFile(dir_.path() / "cwd" / "krel_err.txt"), "Line 1: bad\r\n");
  EXPECT_FALSE(HasReport());
}

TEST_F(Check, RelativeOriginalWithoutDelimiter) {
  dir_.Write("film.sub", "{1}{2}x\r\n");
  test::CurrentDirScope cwd(dir_.path());
  EXPECT_EQ(Message("film.sub", ""), "No errors found in film.sub");
}

TEST_F(Check, EmptyOriginalPathIsRefusedAndTouchesNothing) {
  test::CurrentDirScope cwd(dir_.path());
  Outcome outcome = CheckIntegrity("", dir_.Path("new.sub"));
  EXPECT_EQ(outcome.refusal, Refusal::EmptyOriginalPath);
  EXPECT_EQ(outcome.message, "");
  EXPECT_TRUE(fs::is_empty(dir_.path()));
}

TEST_F(Check, MissingOriginalWritesNoReport) {
  EXPECT_THROW_MSG(CheckIntegrity(dir_.Path("missing.sub"), dir_.Path("new.sub")), EInOutError,
                   "File not found");
  EXPECT_TRUE(fs::is_empty(dir_.path()));
}

TEST_F(Check, OriginalInAMissingFolder) {
  EXPECT_THROW_MSG(CheckIntegrity(dir_.Path("gone/film.sub"), dir_.Path("new.sub")), EInOutError,
                   "Invalid filename");
}

TEST_F(Check, OriginalIsAFolder) {
  fs::create_directory(dir_.path() / "folder");
  EXPECT_THROW_MSG(CheckIntegrity(dir_.Path("folder"), dir_.Path("new.sub")), EInOutError,
                   "File access denied");
  EXPECT_FALSE(HasReport());
}

// An earlier report checked as the original: every entry is malformed, and
// the report cannot replace the file that is being read.
TEST_F(Check, ReportPathNamingTheOriginalLeavesItUnchanged) {
  const std::string earlier = Bytes("Line 1: a\r\nLine 2: b\r\n");
  std::string original = dir_.Write("krel_err.txt", earlier);
  EXPECT_THROW_MSG(CheckIntegrity(original, dir_.Path("new.sub")), EFCreateError,
                   "Cannot create file " + dir_.Path("krel_err.txt"));
  EXPECT_EQ(Report(), earlier);
}

TEST_F(Check, ReportFolderThatIsGone) {
  std::string original = dir_.Write("film.sub", "bad\r\n");
  std::string new_path = (dir_.path() / "gone" / "new.sub").string();
  EXPECT_THROW_MSG(CheckIntegrity(original, new_path), EFCreateError,
                   "Cannot create file " + (dir_.path() / "gone" / "krel_err.txt").string());
  EXPECT_FALSE(fs::exists(dir_.path() / "gone"));
}

TEST_F(Check, ReportPathThatIsAFolder) {
  fs::create_directory(dir_.path() / "krel_err.txt");
  std::string original = dir_.Write("film.sub", "bad\r\n");
  EXPECT_THROW_MSG(CheckIntegrity(original, dir_.Path("new.sub")), EFCreateError,
                   "Cannot create file " + dir_.Path("krel_err.txt"));
  EXPECT_TRUE(fs::is_directory(dir_.path() / "krel_err.txt"));
}

TEST(ErrorEntries, FormatAndAppendAgree) {
  struct {
    std::int64_t number;
    std::string line;
    std::string entry;
  } const cases[] = {
      {1, "", "Line 1: "},
      {2, "{1a}{2}x", "Line 2: {1a}{2}x"},
      {2147483647, "%d%s", "Line 2147483647: %d%s"},
      {10, Bytes("a\0b"), Bytes("Line 10: a\0b")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatErrorEntry(c.number, c.line), c.entry);
    LineList entries;
    AppendErrorEntry(entries, c.number, c.line);
    EXPECT_EQ(entries.Text(), c.entry + "\r\n");
  }
}

}  // namespace
}  // namespace krel
