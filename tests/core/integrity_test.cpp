// CheckIntegrity on real files: the report's bytes, the messages, and what
// stays on disk when it fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "folder_names.h"
#include "bytes.h"
#include "expect_throw_msg.h"
#include "krel/failures.h"
#include "krel/integrity.h"
#include "temp_dir.h"

namespace krel {
namespace {

using test::Bytes;
namespace fs = std::filesystem;

// One original file checked: its bytes, the report already beside the new
// path before the run, and what the run must leave. In the message, <report>
// stands for the report's path.
struct CheckCase {
  const char* name;
  std::string original;
  std::optional<std::string> earlier_report;
  std::string message;
  std::optional<std::string> report;  // none: there is no report afterwards
};

constexpr auto kNoFile = std::nullopt;

std::vector<CheckCase> CheckCases() {
  const std::string long_line = std::string(5000, 'L') + "%s";
  return {
      {"BlankAndBracelessLinesAmongFive", Bytes("{1}{2}a\r\n\r\n{3}{4}b\r\n5}{6}c\r\n{7}{8}d\r\n"), kNoFile,
       "2 errors found\r\nCheck <report> for details", Bytes("Line 2: \r\nLine 4: 5}{6}c\r\n")},
      {"AllWellFormedLeavesAnEarlierReportAlone", Bytes("{1}{2}a\r\n{3}{4}\r\n{5}{6\n{1234"),
       "from an earlier run\r\n", "No errors found in film.sub", "from an earlier run\r\n"},
      {"EmptyFileHasNoErrors", "", kNoFile, "No errors found in film.sub", kNoFile},
      {"EveryLineMalformed", Bytes("a\r\nb\r\nc"), kNoFile, "3 errors found\r\nCheck <report> for details",
       Bytes("Line 1: a\r\nLine 2: b\r\nLine 3: c\r\n")},
      {"OneMalformedLineStillSaysErrors", Bytes("{1}{2}a\r\n{1a}{2}x\r\n"), kNoFile,
       "1 errors found\r\nCheck <report> for details", Bytes("Line 2: {1a}{2}x\r\n")},
      // A single line end at the end makes no blank line; two in a row make one.
      {"BlankLinesAreNumberedAndReported", Bytes("{1}{2}a\r\n\n{3}{4}b\r\n\r\n"), kNoFile,
       "2 errors found\r\nCheck <report> for details", Bytes("Line 2: \r\nLine 4: \r\n")},
      {"EntriesCopyTheLineAsRead", Bytes("100% {%d}{%s}\r\n{1}{2}ok\r\n\x80\xFF\0\r\n") + long_line + "\r\n",
       kNoFile, "3 errors found\r\nCheck <report> for details",
       Bytes("Line 1: 100% {%d}{%s}\r\nLine 3: \x80\xFF\0\r\nLine 4: ") + long_line + "\r\n"},
      // Unlike the timing commands, the check takes a UTF-8 mark as part of line 1.
      {"AMarkIsPartOfLineOne", Bytes("\xEF\xBB\xBF{1}{2}a\r\n{3}{4}b\r\n"), kNoFile,
       "1 errors found\r\nCheck <report> for details", Bytes("Line 1: \xEF\xBB\xBF{1}{2}a\r\n")},
      {"ALongerEarlierReportIsReplacedWhole", Bytes("{1}{2}ok\r\nstill bad\r\n"),
       Bytes("Line 1: bad one\r\nLine 2: bad two\r\nLine 3: bad three\r\n"),
       "1 errors found\r\nCheck <report> for details", Bytes("Line 2: still bad\r\n")},
  };
}

// The original lies in a folder of its own, so that the report can only be
// beside the new path.
class CheckTable : public testing::TestWithParam<CheckCase> {
 protected:
  test::TempDir dir_;
};

TEST_P(CheckTable, ReportsTheMalformedLines) {
  const CheckCase& c = GetParam();
  fs::create_directory(dir_.path() / "in");
  const fs::path original = dir_.path() / "in" / "film.sub";
  test::WriteFile(original, c.original);
  if (c.earlier_report) dir_.Write("krel_err.txt", *c.earlier_report);

  Outcome outcome = CheckIntegrity(original.string(), dir_.Path("new.sub"));
  std::string message = c.message;
  if (std::size_t at = message.find("<report>"); at != std::string::npos)
    message.replace(at, 8, dir_.Path("krel_err.txt"));
  EXPECT_EQ(outcome.refusal, Refusal::None);
  EXPECT_EQ(outcome.message, message);
  if (c.report) {
    EXPECT_EQ(dir_.Read("krel_err.txt"), *c.report);
  }
  // Nothing else stays: the new file is only a place, and the original is as it was.
  const std::set<std::string> expected_names =
      c.report ? std::set<std::string>{"in", "krel_err.txt"} : std::set<std::string>{"in"};
  EXPECT_EQ(test::FolderNames(dir_.path()), expected_names);
  EXPECT_EQ(test::FolderNames(dir_.path() / "in"), std::set<std::string>{"film.sub"});
  EXPECT_EQ(test::ReadFile(original), c.original);
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckTable, testing::ValuesIn(CheckCases()),
                         [](const testing::TestParamInfo<CheckCase>& row) { return std::string(row.param.name); });

// The new path's other forms, the refusal and the failures.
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
