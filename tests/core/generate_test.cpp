// Generate on real files: the refusals, the new file and the report byte for
// byte, the messages, and what stays on disk on each way out.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "folder_names.h"
#include "bytes.h"
#include "expect_throw_msg.h"
#include "krel/failures.h"
#include "krel/frame_shift.h"
#include "krel/line_list.h"
#include "krel/platform.h"
#include "scoped_fault_injector.h"
#include "temp_dir.h"

namespace krel {
namespace {

using test::Bytes;
namespace fs = std::filesystem;

// The message with <new> and <report> replaced by the paths they stand for.
std::string Filled(std::string message, const std::string& new_path, const std::string& report_path) {
  if (std::size_t at = message.find("<new>"); at != std::string::npos) message.replace(at, 5, new_path);
  if (std::size_t at = message.find("<report>"); at != std::string::npos) message.replace(at, 8, report_path);
  return message;
}

// The message of a run that found errors; <new> and <report> stand for the paths.
std::string GeneratedWithErrors(int count) {
  return "<new> generated (" + std::to_string(count) +
         " errors found)\r\nCheck <report> for details.\r\nPlease correct the errors and then try again.";
}

// Equal bytes; a difference is shown from where it starts, not as two whole files.
testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  return testing::AssertionFailure() << actual.size() << " bytes instead of " << expected.size()
                                     << ", first different at " << at << ": "
                                     << testing::PrintToString(actual.substr(at, 40)) << " instead of "
                                     << testing::PrintToString(expected.substr(at, 40));
}

// One original shifted: its bytes and the offset, the files already beside
// the new path, and what the run must leave.
struct GenerateCase {
  const char* name;
  std::string original;
  std::int32_t offset;
  const char* new_name;  // in the new folder, with the report
  std::optional<std::string> earlier_new, earlier_report;
  std::string message;
  std::string new_bytes;
  std::optional<std::string> report;  // none: there is no report afterwards
};

constexpr auto kNoFile = std::nullopt;

std::vector<GenerateCase> GenerateCases() {
  // Lines that grow fivefold outgrow any buffer sized from the original.
  std::string growing, grown;
  for (int i = 0; i < 100000; ++i) {
    growing += "{}{}x\r\n";
    grown += "{-2147483647}{-2147483647}x\r\n";
  }
  const std::string text(1 << 20, 'T');
  growing += "{1}{2}" + text;
  grown += "{-2147483645}{-2147483644}" + text + "\r\n";
  return {
      {"ShiftsWellFormedLinesAndReportsTheOthers",
       Bytes("{100}{200}Hello|World\r\n{0010}{20}x\n\r\n{1a}{2}x\r\n{10}{20\r\n{1234"), 25, "new.sub", kNoFile,
       kNoFile, GeneratedWithErrors(2),
       Bytes("{125}{225}Hello|World\r\n{35}{45}x\r\n{35}{24}20\r\n{24}{24}1234\r\n"),
       Bytes("Line 3: \r\nLine 4: {1a}{2}x\r\n")},
      {"NegativeOffsetWithoutErrorsLeavesAnEarlierReport", Bytes("{100}{200}Hello|World\r\n{00000000000123}{5}y\r\n"),
       -150, "new.sub", kNoFile, "from an earlier run\r\n", "<new> generated",
       Bytes("{-50}{50}Hello|World\r\n{-27}{-145}y\r\n"), "from an earlier run\r\n"},
      {"OneErrorIsCountedInThePlural", Bytes("{1}{2}a\r\nbad\r\n"), 1, "new.sub", kNoFile, kNoFile,
       GeneratedWithErrors(1), Bytes("{2}{3}a\r\n"), Bytes("Line 2: bad\r\n")},
      {"EveryLineMalformedGivesAnEmptyNewFile", Bytes("a\r\n\r\n{1}x{2}\r\n"), 5, "new.sub",
       "an older, longer new file\r\n", kNoFile, GeneratedWithErrors(3), "",
       Bytes("Line 1: a\r\nLine 2: \r\nLine 3: {1}x{2}\r\n")},
      {"EmptyOriginalGivesAnEmptyNewFileAndNoReport", "", 5, "new.sub", kNoFile, kNoFile, "<new> generated", "",
       kNoFile},
      {"ALongerEarlierReportIsReplacedWhole", Bytes("{1}{2}a\r\nbad\r\n"), 1, "new.sub", kNoFile,
       Bytes("Line 1: x\r\nLine 2: y\r\nLine 3: z\r\n"), GeneratedWithErrors(1), Bytes("{2}{3}a\r\n"),
       Bytes("Line 2: bad\r\n")},
      // Unlike the timing commands, generate takes a UTF-8 mark as part of
      // line 1, and a frame-rate line as a subtitle line.
      {"AMarkIsPartOfLineOne", Bytes("\xEF\xBB\xBF{1}{2}a\r\n{3}{4}b\r\n"), 1, "new.sub", kNoFile, kNoFile,
       GeneratedWithErrors(1), Bytes("{4}{5}b\r\n"), Bytes("Line 1: \xEF\xBB\xBF{1}{2}a\r\n")},
      {"AFrameRateLineIsShiftedAsAnyLine", Bytes("{1}{1}25\r\n{3}{4}b\r\n"), 1, "new.sub", kNoFile, kNoFile,
       "<new> generated", Bytes("{2}{2}25\r\n{4}{5}b\r\n"), kNoFile},
      {"LinesThatGrowAndLinesOfAnyLength", growing, -2147483646, "new.sub", kNoFile, kNoFile, "<new> generated",
       grown, kNoFile},
      // A new file named like the report is written when there is no report
      // to replace it (with one, the run is refused: report_guard_test).
      {"NewFileNamedLikeTheReportStaysWithoutErrors", Bytes("{1}{2}a\r\n"), 1, "krel_err.txt", kNoFile, kNoFile,
       "<new> generated", Bytes("{2}{3}a\r\n"), Bytes("{2}{3}a\r\n")},
  };
}

// The original lies in a folder of its own, so that the new file and the
// report can only be in the new folder.
class GenerateTable : public testing::TestWithParam<GenerateCase> {
 protected:
  test::TempDir dir_;
};

TEST_P(GenerateTable, WritesTheNewFileAndTheReport) {
  const GenerateCase& c = GetParam();
  fs::create_directory(dir_.path() / "in");
  fs::create_directory(dir_.path() / "out");
  const fs::path original = dir_.path() / "in" / "film.sub";
  test::WriteFile(original, c.original);
  const fs::path new_path = dir_.path() / "out" / c.new_name;
  const fs::path report_path = dir_.path() / "out" / "krel_err.txt";
  if (c.earlier_new) test::WriteFile(new_path, *c.earlier_new);
  if (c.earlier_report) test::WriteFile(report_path, *c.earlier_report);

  Outcome outcome = Generate(original.string(), new_path.string(), c.offset);
  EXPECT_EQ(outcome.refusal, Refusal::None);
  EXPECT_EQ(outcome.message, Filled(c.message, new_path.string(), report_path.string()));
  EXPECT_TRUE(SameBytes(test::ReadFile(new_path), c.new_bytes));
  if (c.report) {
    EXPECT_EQ(test::ReadFile(report_path), *c.report);
  }
  // Nothing else stays, and the original is as it was.
  std::set<std::string> expected_names{c.new_name};
  if (c.report) expected_names.insert("krel_err.txt");
  EXPECT_EQ(test::FolderNames(dir_.path() / "out"), expected_names);
  EXPECT_EQ(test::FolderNames(dir_.path() / "in"), std::set<std::string>{"film.sub"});
  EXPECT_TRUE(SameBytes(test::ReadFile(original), c.original));
}

INSTANTIATE_TEST_SUITE_P(Cases, GenerateTable, testing::ValuesIn(GenerateCases()),
                         [](const testing::TestParamInfo<GenerateCase>& row) { return std::string(row.param.name); });

// The refusals, the failures, the writes that store part of the text, and
// what each leaves on disk.
class GenerateFiles : public testing::Test {
 protected:
  test::TempDir dir_;
};

TEST_F(GenerateFiles, RefusalsInTheirOrderTouchNothing) {
  struct {
    const char* name;
    bool original, new_path;
    std::int32_t offset;
    Refusal refusal;
  } const cases[] = {
      {"AllMissing", false, false, 0, Refusal::EmptyOriginalPath},
      {"OriginalEmpty", false, true, 25, Refusal::EmptyOriginalPath},
      {"NewEmptyOffsetZero", true, false, 0, Refusal::EmptyNewPath},
      {"NewEmpty", true, false, 25, Refusal::EmptyNewPath},
      {"OffsetZero", true, true, 0, Refusal::ZeroOffset},
  };
  // The original does not exist: opening it would fail, so a refusal proves nothing was opened.
  test::CurrentDirScope cwd(dir_.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome outcome = Generate(c.original ? dir_.Path("missing.sub") : "", c.new_path ? dir_.Path("new.sub") : "",
                               c.offset);
    EXPECT_EQ(outcome.refusal, c.refusal);
    EXPECT_EQ(outcome.message, "");
    EXPECT_TRUE(fs::is_empty(dir_.path()));
  }
}

TEST_F(GenerateFiles, MissingOriginalWritesNothing) {
  EXPECT_THROW_MSG(Generate(dir_.Path("missing.sub"), dir_.Path("new.sub"), 5), EInOutError, "File not found");
  EXPECT_TRUE(fs::is_empty(dir_.path()));
}

TEST_F(GenerateFiles, NewPathNamingTheOriginalChangesNothing) {
  const std::string bytes = Bytes("{1}{2}a\r\nbad\r\n");
  std::string original = dir_.Write("film.sub", bytes);
  EXPECT_THROW_MSG(Generate(original, original, 5), EFCreateError, "Cannot create file " + original);
  EXPECT_EQ(dir_.Read("film.sub"), bytes);
  EXPECT_FALSE(dir_.Exists("krel_err.txt"));
  // The reader was released on the way out: the original can be saved over now.
  SaveLineList(LineList(), original);
  EXPECT_EQ(dir_.Read("film.sub"), "");
}

// An earlier report shifted as the original: the new file is written, then
// the report cannot replace the file that is being read.
TEST_F(GenerateFiles, OriginalNamedLikeTheReportInTheNewFolder) {
  const std::string bytes = Bytes("{1}{2}a\r\nLine 4: bad\r\n");
  std::string original = dir_.Write("krel_err.txt", bytes);
  EXPECT_THROW_MSG(Generate(original, dir_.Path("new.sub"), 1), EFCreateError,
                   "Cannot create file " + dir_.Path("krel_err.txt"));
  EXPECT_EQ(dir_.Read("new.sub"), Bytes("{2}{3}a\r\n"));
  EXPECT_EQ(dir_.Read("krel_err.txt"), bytes);
}

TEST_F(GenerateFiles, NewFileThatCannotBeCreatedWritesNoReport) {
  std::string original = dir_.Write("film.sub", Bytes("{1}{2}a\r\nbad\r\n"));
  fs::create_directory(dir_.path() / "folder");
  std::string new_path = dir_.Path("folder");
  EXPECT_THROW_MSG(Generate(original, new_path, 1), EFCreateError, "Cannot create file " + new_path);
  EXPECT_FALSE(dir_.Exists("krel_err.txt"));
  EXPECT_TRUE(fs::is_empty(dir_.path() / "folder"));
}

TEST_F(GenerateFiles, NewFileInAFolderThatIsGone) {
  std::string original = dir_.Write("film.sub", Bytes("{1}{2}a\r\nbad\r\n"));
  std::string new_path = (dir_.path() / "gone" / "new.sub").string();
  EXPECT_THROW_MSG(Generate(original, new_path, 1), EFCreateError, "Cannot create file " + new_path);
  EXPECT_FALSE(dir_.Exists("gone"));
  EXPECT_FALSE(dir_.Exists("krel_err.txt"));
}

// Stores what a script allows: each write may store at most `per_write`
// bytes, and nothing from the `dead_write`-th write of the `dead_file`-th
// saved file on.
class ShortWrites : public test::ScopedFaultInjector {
 public:
  ShortWrites(std::size_t per_write, int dead_file, int dead_write)
      : per_write_(per_write), dead_file_(dead_file), dead_write_(dead_write) {}

  bool OnCreateForSaving(const std::string&) override {
    ++files_;
    writes_ = 0;
    return true;
  }
  std::size_t OnWrite(sys::Handle, std::size_t size) override {
    ++writes_;
    if (files_ == dead_file_ && writes_ >= dead_write_) return 0;
    return size < per_write_ ? size : per_write_;
  }

 private:
  std::size_t per_write_;
  int dead_file_, dead_write_;
  int files_ = 0, writes_ = 0;
};

// A write that fails leaves what stood at the path before, never a part.
TEST_F(GenerateFiles, ShortWriteOfTheNewFileLeavesTheOldOne) {
  std::string original = dir_.Write("film.sub", Bytes("{1}{2}abcdefghij\r\nbad\r\n"));
  {
    ShortWrites faults(6, 1, 2);  // 6 bytes stored, then nothing
    EXPECT_THROW_MSG(Generate(original, dir_.Path("new.sub"), 1), EWriteError, "Stream write error");
  }
  EXPECT_FALSE(dir_.Exists("new.sub"));
  dir_.Write("new.sub", "earlier");
  {
    ShortWrites faults(6, 1, 2);
    EXPECT_THROW_MSG(Generate(original, dir_.Path("new.sub"), 1), EWriteError, "Stream write error");
  }
  EXPECT_EQ(dir_.Read("new.sub"), "earlier");
  EXPECT_FALSE(dir_.Exists("krel_err.txt"));
}

TEST_F(GenerateFiles, ShortWriteOfTheReportKeepsTheNewFileAndTheOldReport) {
  std::string original = dir_.Write("film.sub", Bytes("{1}{2}a\r\nbad\r\n"));
  dir_.Write("krel_err.txt", "earlier");
  ShortWrites faults(4, 2, 2);
  EXPECT_THROW_MSG(Generate(original, dir_.Path("new.sub"), 1), EWriteError, "Stream write error");
  EXPECT_EQ(dir_.Read("new.sub"), Bytes("{2}{3}a\r\n"));
  EXPECT_EQ(dir_.Read("krel_err.txt"), "earlier");
}

// Writes that store only part of the text each time, but keep making
// progress, still save the whole text.
TEST_F(GenerateFiles, PartialWritesThatMakeProgressSaveEverything) {
  std::string original = dir_.Write("film.sub", Bytes("{1}{2}abcdefghij\r\nbad\r\n"));
  std::string new_path = dir_.Path("new.sub");
  ShortWrites faults(3, 0, 0);
  Outcome outcome = Generate(original, new_path, 1);
  EXPECT_EQ(outcome.message, Filled(GeneratedWithErrors(1), new_path, dir_.Path("krel_err.txt")));
  EXPECT_EQ(dir_.Read("new.sub"), Bytes("{2}{3}abcdefghij\r\n"));
  EXPECT_EQ(dir_.Read("krel_err.txt"), Bytes("Line 2: bad\r\n"));
}

}  // namespace
}  // namespace krel
